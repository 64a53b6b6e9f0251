/*
 * Holds the text helpers XmlDocument uses: finding a declared encoding in an XML declaration or an
 * HTML meta element, mapping a charset name to a code page through a sorted alias table and a code
 * page to an iconv name, a UTF-8 test of byte patterns, decoding of character and entity
 * references, and escaping for element text. The tables are constant; charset names are found by
 * binary search, converters and entities by linear scan. No state outlives a call.
 * FindDeclaredEncoding gives the name, CodePageFromCharsetName turns it into a number, and
 * IconvNameForCodePage turns that into the converter name passed to the conversion.
 */
#include "XmlText.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "NarrowText.h"

namespace {

// The names must be stored in lowercase and the array kept in the byte order of
// std::string::compare, because CodePageFromCharsetName folds its key to lowercase and
// binary-searches the array. E.g. "_iso-2022-jp$sio" sorts after the digits and before the letters
// because '_' lies between them.
struct CharsetName {
    const char* name;  // small letters
    int codePage;
};

// Charset names and aliases of the charset registry (and the names Windows knows them by),
// sorted by name.
constexpr CharsetName kCharsetNames[] = {
    {"437", 437},
    {"850", 850},
    {"852", 852},
    {"855", 855},
    {"857", 857},
    {"860", 860},
    {"861", 861},
    {"862", 862},
    {"863", 863},
    {"865", 865},
    {"866", 866},
    {"869", 869},
    {"_iso-2022-jp$sio", 50222},
    {"ansi_x3.4-1968", 20127},
    {"ansi_x3.4-1986", 20127},
    {"arabic", 28596},
    {"ascii", 20127},
    {"asmo-708", 708},
    {"big5", 950},
    {"big5-hkscs", 950},
    {"ccsid00858", 858},
    {"ccsid01140", 1140},
    {"ccsid01141", 1141},
    {"ccsid01142", 1142},
    {"ccsid01143", 1143},
    {"ccsid01144", 1144},
    {"ccsid01145", 1145},
    {"ccsid01146", 1146},
    {"ccsid01147", 1147},
    {"ccsid01148", 1148},
    {"ccsid01149", 1149},
    {"chinese", 936},
    {"cn-big5", 950},
    {"cp-gr", 869},
    {"cp-is", 861},
    {"cp00858", 858},
    {"cp00924", 20924},
    {"cp01140", 1140},
    {"cp01141", 1141},
    {"cp01142", 1142},
    {"cp01143", 1143},
    {"cp01144", 1144},
    {"cp01145", 1145},
    {"cp01146", 1146},
    {"cp01147", 1147},
    {"cp01148", 1148},
    {"cp01149", 1149},
    {"cp037", 37},
    {"cp10000", 10000},
    {"cp10001", 10001},
    {"cp10002", 10002},
    {"cp10003", 10003},
    {"cp10004", 10004},
    {"cp10005", 10005},
    {"cp10006", 10006},
    {"cp10007", 10007},
    {"cp10008", 10008},
    {"cp10010", 10010},
    {"cp10017", 10017},
    {"cp10021", 10021},
    {"cp10029", 10029},
    {"cp10079", 10079},
    {"cp10081", 10081},
    {"cp10082", 10082},
    {"cp1025", 21025},
    {"cp1026", 1026},
    {"cp1047", 1047},
    {"cp1140", 1140},
    {"cp1141", 1141},
    {"cp1142", 1142},
    {"cp1143", 1143},
    {"cp1144", 1144},
    {"cp1145", 1145},
    {"cp1146", 1146},
    {"cp1147", 1147},
    {"cp1148", 1148},
    {"cp1149", 1149},
    {"cp1200", 1200},
    {"cp12000", 12000},
    {"cp12001", 12001},
    {"cp1201", 1201},
    {"cp1250", 1250},
    {"cp1251", 1251},
    {"cp1252", 1252},
    {"cp1253", 1253},
    {"cp1254", 1254},
    {"cp1255", 1255},
    {"cp1256", 1256},
    {"cp1257", 1257},
    {"cp1258", 1258},
    {"cp1361", 1361},
    {"cp20000", 20000},
    {"cp20002", 20002},
    {"cp20866", 20866},
    {"cp20932", 20932},
    {"cp20936", 20936},
    {"cp21866", 21866},
    {"cp273", 20273},
    {"cp278", 20278},
    {"cp280", 20280},
    {"cp284", 20284},
    {"cp285", 20285},
    {"cp28591", 28591},
    {"cp28592", 28592},
    {"cp28593", 28593},
    {"cp28594", 28594},
    {"cp28595", 28595},
    {"cp28596", 28596},
    {"cp28597", 28597},
    {"cp28598", 28598},
    {"cp28599", 28599},
    {"cp28603", 28603},
    {"cp28605", 28605},
    {"cp290", 20290},
    {"cp297", 20297},
    {"cp367", 20127},
    {"cp38598", 38598},
    {"cp420", 20420},
    {"cp423", 20423},
    {"cp424", 20424},
    {"cp437", 437},
    {"cp500", 500},
    {"cp50220", 50220},
    {"cp50221", 50221},
    {"cp50222", 50222},
    {"cp50225", 50225},
    {"cp50227", 50227},
    {"cp51932", 51932},
    {"cp51936", 51936},
    {"cp51949", 51949},
    {"cp54936", 54936},
    {"cp65000", 65000},
    {"cp65001", 65001},
    {"cp708", 708},
    {"cp720", 720},
    {"cp737", 737},
    {"cp775", 775},
    {"cp819", 28591},
    {"cp850", 850},
    {"cp852", 852},
    {"cp855", 855},
    {"cp857", 857},
    {"cp858", 858},
    {"cp860", 860},
    {"cp861", 861},
    {"cp862", 862},
    {"cp863", 863},
    {"cp864", 864},
    {"cp865", 865},
    {"cp866", 866},
    {"cp869", 869},
    {"cp870", 870},
    {"cp871", 20871},
    {"cp874", 874},
    {"cp875", 875},
    {"cp880", 20880},
    {"cp905", 20905},
    {"cp932", 932},
    {"cp936", 936},
    {"cp949", 949},
    {"cp950", 950},
    {"csascii", 20127},
    {"csbig5", 950},
    {"cseuckr", 51949},
    {"cseucpkdfmtjapanese", 51932},
    {"csgb18030", 54936},
    {"csgb2312", 936},
    {"csgbk", 936},
    {"csibm037", 37},
    {"csibm1026", 1026},
    {"csibm273", 20273},
    {"csibm277", 20277},
    {"csibm278", 20278},
    {"csibm280", 20280},
    {"csibm284", 20284},
    {"csibm285", 20285},
    {"csibm290", 20290},
    {"csibm297", 20297},
    {"csibm420", 20420},
    {"csibm423", 20423},
    {"csibm424", 20424},
    {"csibm500", 500},
    {"csibm855", 855},
    {"csibm857", 857},
    {"csibm860", 860},
    {"csibm861", 861},
    {"csibm863", 863},
    {"csibm864", 864},
    {"csibm865", 865},
    {"csibm866", 866},
    {"csibm869", 869},
    {"csibm870", 870},
    {"csibm871", 20871},
    {"csibm880", 20880},
    {"csibm905", 20905},
    {"csiso2022jp", 50221},
    {"csiso2022kr", 50225},
    {"csiso58gb231280", 936},
    {"csiso885913", 28603},
    {"csiso885915", 28605},
    {"csiso88598e", 28598},
    {"csiso88598i", 38598},
    {"csisolatin1", 28591},
    {"csisolatin2", 28592},
    {"csisolatin3", 28593},
    {"csisolatin4", 28594},
    {"csisolatin5", 28599},
    {"csisolatin9", 28605},
    {"csisolatinarabic", 28596},
    {"csisolatincyrillic", 28595},
    {"csisolatingreek", 28597},
    {"csisolatinhebrew", 28598},
    {"cskoi8r", 20866},
    {"cskoi8u", 21866},
    {"csksc56011987", 949},
    {"csmacintosh", 10000},
    {"cspc775baltic", 775},
    {"cspc850multilingual", 850},
    {"cspc862latinhebrew", 862},
    {"cspc8codepage437", 437},
    {"cspcp852", 852},
    {"csshiftjis", 932},
    {"cstis620", 874},
    {"csunicode", 1200},
    {"csunicode11utf7", 65000},
    {"csutf16", 1200},
    {"csutf16be", 1201},
    {"csutf16le", 1200},
    {"csutf32", 12000},
    {"csutf32be", 12001},
    {"csutf32le", 12000},
    {"csutf7", 65000},
    {"csutf8", 65001},
    {"cswindows1250", 1250},
    {"cswindows1251", 1251},
    {"cswindows1252", 1252},
    {"cswindows1253", 1253},
    {"cswindows1254", 1254},
    {"cswindows1255", 1255},
    {"cswindows1256", 1256},
    {"cswindows1257", 1257},
    {"cswindows1258", 1258},
    {"cswindows31j", 932},
    {"cyrillic", 28595},
    {"dos-720", 720},
    {"dos-862", 862},
    {"dos-874", 874},
    {"ebcdic-cp-ar1", 20420},
    {"ebcdic-cp-be", 500},
    {"ebcdic-cp-ca", 37},
    {"ebcdic-cp-ch", 500},
    {"ebcdic-cp-dk", 20277},
    {"ebcdic-cp-es", 20284},
    {"ebcdic-cp-fi", 20278},
    {"ebcdic-cp-fr", 20297},
    {"ebcdic-cp-gb", 20285},
    {"ebcdic-cp-gr", 20423},
    {"ebcdic-cp-he", 20424},
    {"ebcdic-cp-is", 20871},
    {"ebcdic-cp-it", 20280},
    {"ebcdic-cp-nl", 37},
    {"ebcdic-cp-no", 20277},
    {"ebcdic-cp-roece", 870},
    {"ebcdic-cp-se", 20278},
    {"ebcdic-cp-tr", 20905},
    {"ebcdic-cp-us", 37},
    {"ebcdic-cp-wt", 37},
    {"ebcdic-cp-yu", 870},
    {"ebcdic-cyrillic", 20880},
    {"ebcdic-jp-kana", 20290},
    {"ebcdic-latin9--euro", 20924},
    {"ecma-114", 28596},
    {"ecma-118", 28597},
    {"elot_928", 28597},
    {"euc-cn", 51936},
    {"euc-jp", 51932},
    {"euc-kr", 51949},
    {"extended_unix_code_packed_format_for_japanese", 51932},
    {"gb18030", 54936},
    {"gb2312", 936},
    {"gb2312-80", 936},
    {"gb231280", 936},
    {"gb_2312-80", 936},
    {"gbk", 936},
    {"greek", 28597},
    {"greek8", 28597},
    {"hebrew", 28598},
    {"hz", 52936},
    {"hz-gb-2312", 52936},
    {"ibm-thai", 20838},
    {"ibm00858", 858},
    {"ibm00924", 20924},
    {"ibm01047", 1047},
    {"ibm01140", 1140},
    {"ibm01141", 1141},
    {"ibm01142", 1142},
    {"ibm01143", 1143},
    {"ibm01144", 1144},
    {"ibm01145", 1145},
    {"ibm01146", 1146},
    {"ibm01147", 1147},
    {"ibm01148", 1148},
    {"ibm01149", 1149},
    {"ibm037", 37},
    {"ibm1026", 1026},
    {"ibm1047", 1047},
    {"ibm273", 20273},
    {"ibm277", 20277},
    {"ibm278", 20278},
    {"ibm280", 20280},
    {"ibm284", 20284},
    {"ibm285", 20285},
    {"ibm290", 20290},
    {"ibm297", 20297},
    {"ibm367", 20127},
    {"ibm420", 20420},
    {"ibm423", 20423},
    {"ibm424", 20424},
    {"ibm437", 437},
    {"ibm500", 500},
    {"ibm737", 737},
    {"ibm775", 775},
    {"ibm819", 28591},
    {"ibm850", 850},
    {"ibm852", 852},
    {"ibm855", 855},
    {"ibm857", 857},
    {"ibm860", 860},
    {"ibm861", 861},
    {"ibm862", 862},
    {"ibm863", 863},
    {"ibm864", 864},
    {"ibm865", 865},
    {"ibm866", 866},
    {"ibm869", 869},
    {"ibm870", 870},
    {"ibm871", 20871},
    {"ibm875", 875},
    {"ibm880", 20880},
    {"ibm905", 20905},
    {"iso-10646-ucs-2", 1200},
    {"iso-2022-cn", 50227},
    {"iso-2022-jp", 50220},
    {"iso-2022-kr", 50225},
    {"iso-2022-kr-7bit", 50225},
    {"iso-2022-kr-8bit", 50225},
    {"iso-8859-1", 28591},
    {"iso-8859-11", 874},
    {"iso-8859-13", 28603},
    {"iso-8859-15", 28605},
    {"iso-8859-2", 28592},
    {"iso-8859-3", 28593},
    {"iso-8859-4", 28594},
    {"iso-8859-5", 28595},
    {"iso-8859-6", 28596},
    {"iso-8859-7", 28597},
    {"iso-8859-8", 28598},
    {"iso-8859-8 visual", 28598},
    {"iso-8859-8-e", 28598},
    {"iso-8859-8-i", 38598},
    {"iso-8859-9", 28599},
    {"iso-ir-100", 28591},
    {"iso-ir-101", 28592},
    {"iso-ir-109", 28593},
    {"iso-ir-110", 28594},
    {"iso-ir-126", 28597},
    {"iso-ir-127", 28596},
    {"iso-ir-138", 28598},
    {"iso-ir-144", 28595},
    {"iso-ir-148", 28599},
    {"iso-ir-149", 949},
    {"iso-ir-58", 936},
    {"iso-ir-6", 20127},
    {"iso646-us", 20127},
    {"iso8859-1", 28591},
    {"iso8859-13", 28603},
    {"iso8859-15", 28605},
    {"iso8859-2", 28592},
    {"iso8859-3", 28593},
    {"iso8859-4", 28594},
    {"iso8859-5", 28595},
    {"iso8859-6", 28596},
    {"iso8859-7", 28597},
    {"iso8859-8", 28598},
    {"iso8859-9", 28599},
    {"iso_646.irv:1983", 20127},
    {"iso_646.irv:1991", 20127},
    {"iso_8859-1", 28591},
    {"iso_8859-11", 874},
    {"iso_8859-13", 28603},
    {"iso_8859-15", 28605},
    {"iso_8859-1:1987", 28591},
    {"iso_8859-2", 28592},
    {"iso_8859-2:1987", 28592},
    {"iso_8859-3", 28593},
    {"iso_8859-3:1988", 28593},
    {"iso_8859-4", 28594},
    {"iso_8859-4:1988", 28594},
    {"iso_8859-5", 28595},
    {"iso_8859-5:1988", 28595},
    {"iso_8859-6", 28596},
    {"iso_8859-6:1987", 28596},
    {"iso_8859-7", 28597},
    {"iso_8859-7:1987", 28597},
    {"iso_8859-8", 28598},
    {"iso_8859-8-e", 28598},
    {"iso_8859-8-i", 38598},
    {"iso_8859-8:1988", 28598},
    {"iso_8859-9", 28599},
    {"iso_8859-9:1989", 28599},
    {"johab", 1361},
    {"koi", 20866},
    {"koi8", 20866},
    {"koi8-r", 20866},
    {"koi8-ru", 21866},
    {"koi8-u", 21866},
    {"koi8r", 20866},
    {"korean", 949},
    {"ks_c_5601", 949},
    {"ks_c_5601-1987", 949},
    {"ks_c_5601-1989", 949},
    {"ks_c_5601_1987", 949},
    {"ksc5601", 949},
    {"ksc_5601", 949},
    {"l1", 28591},
    {"l2", 28592},
    {"l3", 28593},
    {"l4", 28594},
    {"l5", 28599},
    {"l7", 28603},
    {"l9", 28605},
    {"latin-9", 28605},
    {"latin1", 28591},
    {"latin2", 28592},
    {"latin3", 28593},
    {"latin4", 28594},
    {"latin5", 28599},
    {"latin7", 28603},
    {"latin9", 28605},
    {"logical", 38598},
    {"mac", 10000},
    {"mac-is", 10079},
    {"maccentraleurope", 10029},
    {"maccyrillic", 10007},
    {"macintosh", 10000},
    {"ms932", 932},
    {"ms936", 936},
    {"ms949", 949},
    {"ms950", 950},
    {"ms_kanji", 932},
    {"pc-multilingual-850+euro", 858},
    {"shift-jis", 932},
    {"shift_jis", 932},
    {"sjis", 932},
    {"tis-620", 874},
    {"ucs-2", 1200},
    {"ucs-2be", 1201},
    {"ucs-2le", 1200},
    {"uhc", 949},
    {"unicode", 1200},
    {"unicode-1-1-utf-7", 65000},
    {"unicode-1-1-utf-8", 65001},
    {"unicode-2-0-utf-7", 65000},
    {"unicode-2-0-utf-8", 65001},
    {"unicodefffe", 1201},
    {"us", 20127},
    {"us-ascii", 20127},
    {"utf-16", 1200},
    {"utf-16be", 1201},
    {"utf-16le", 1200},
    {"utf-32", 12000},
    {"utf-32be", 12001},
    {"utf-32le", 12000},
    {"utf-7", 65000},
    {"utf-8", 65001},
    {"utf16", 1200},
    {"utf7", 65000},
    {"utf8", 65001},
    {"visual", 28598},
    {"windows-1250", 1250},
    {"windows-1251", 1251},
    {"windows-1252", 1252},
    {"windows-1253", 1253},
    {"windows-1254", 1254},
    {"windows-1255", 1255},
    {"windows-1256", 1256},
    {"windows-1257", 1257},
    {"windows-1258", 1258},
    {"windows-31j", 932},
    {"windows-874", 874},
    {"windows-936", 936},
    {"windows-949", 949},
    {"windows-950", 950},
    {"x-chinese-cns", 20000},
    {"x-chinese-eten", 20002},
    {"x-chinese_cns", 20000},
    {"x-chinese_eten", 20002},
    {"x-cp1250", 1250},
    {"x-cp1251", 1251},
    {"x-cp1252", 1252},
    {"x-cp1253", 1253},
    {"x-cp1254", 1254},
    {"x-cp1255", 1255},
    {"x-cp1256", 1256},
    {"x-cp1257", 1257},
    {"x-cp1258", 1258},
    {"x-cp20261", 20261},
    {"x-cp20269", 20269},
    {"x-cp20932", 20932},
    {"x-cp20936", 20936},
    {"x-cp20949", 20949},
    {"x-cp50227", 50227},
    {"x-cp874", 874},
    {"x-ebcdic-cyrillicserbianbulgarian", 21025},
    {"x-ebcdic-greekmodern", 875},
    {"x-ebcdic-koreanextended", 20833},
    {"x-ebcdic-thai", 20838},
    {"x-euc", 51932},
    {"x-euc-cn", 51936},
    {"x-euc-jp", 51932},
    {"x-europa", 29001},
    {"x-gbk", 936},
    {"x-ia5", 20127},
    {"x-ia5-german", 20105},
    {"x-ia5-norwegian", 20107},
    {"x-ia5-norwegian2", 20108},
    {"x-ia5-swedish", 20106},
    {"x-iscii-as", 57006},
    {"x-iscii-be", 57003},
    {"x-iscii-de", 57002},
    {"x-iscii-gu", 57010},
    {"x-iscii-ka", 57008},
    {"x-iscii-ma", 57009},
    {"x-iscii-or", 57007},
    {"x-iscii-pa", 57011},
    {"x-iscii-ta", 57004},
    {"x-iscii-te", 57005},
    {"x-mac-arabic", 10004},
    {"x-mac-ce", 10029},
    {"x-mac-chinesesimp", 10008},
    {"x-mac-chinesetrad", 10002},
    {"x-mac-croatian", 10082},
    {"x-mac-cyrillic", 10007},
    {"x-mac-greek", 10006},
    {"x-mac-hebrew", 10005},
    {"x-mac-icelandic", 10079},
    {"x-mac-japanese", 10001},
    {"x-mac-korean", 10003},
    {"x-mac-roman", 10000},
    {"x-mac-romanian", 10010},
    {"x-mac-thai", 10021},
    {"x-mac-turkish", 10081},
    {"x-mac-ukrainian", 10017},
    {"x-ms-cp932", 932},
    {"x-sjis", 932},
    {"x-unicode-1-1-utf-7", 65000},
    {"x-unicode-2-0-utf-7", 65000},
    {"x-unicode2-0-utf-8", 65001},
    {"x-unicode20utf8", 65001},
    {"x-x-big5", 950},
};

// Code pages and the iconv names that convert them. Code pages missing here have no converter on
// this system and fall back to the locale's charset.
struct CodePageConverter {
    // The key compared by IconvNameForCodePage; each code page should appear once, since only the
    // first match is ever used.
    int codePage;
    // A name handed to the iconv-based converters; several code pages share one, e.g. 50220, 50221
    // and 50222 all give ISO-2022-JP, so the name alone does not tell them apart.
    const char* iconvName;
};
// Scanned linearly, first match wins, so the order of entries does not matter for lookup.
constexpr CodePageConverter kConverters[] = {
    {37, "IBM037"},
    {437, "IBM437"},
    {500, "IBM500"},
    {708, "ISO-8859-6"},
    {737, "CP737"},
    {775, "CP775"},
    {850, "CP850"},
    {852, "CP852"},
    {855, "CP855"},
    {857, "CP857"},
    {858, "CP858"},
    {860, "CP860"},
    {861, "CP861"},
    {862, "CP862"},
    {863, "CP863"},
    {864, "CP864"},
    {865, "CP865"},
    {866, "CP866"},
    {869, "CP869"},
    {870, "IBM870"},
    {874, "CP874"},
    {875, "IBM875"},
    {932, "CP932"},
    {936, "GBK"},
    {949, "CP949"},
    {950, "CP950"},
    {1026, "IBM1026"},
    {1047, "IBM1047"},
    {1140, "IBM1140"},
    {1141, "IBM1141"},
    {1142, "IBM1142"},
    {1143, "IBM1143"},
    {1144, "IBM1144"},
    {1145, "IBM1145"},
    {1146, "IBM1146"},
    {1147, "IBM1147"},
    {1148, "IBM1148"},
    {1149, "IBM1149"},
    {1200, "UTF-16LE"},
    {1201, "UTF-16BE"},
    {1250, "CP1250"},
    {1251, "CP1251"},
    {1252, "CP1252"},
    {1253, "CP1253"},
    {1254, "CP1254"},
    {1255, "CP1255"},
    {1256, "CP1256"},
    {1257, "CP1257"},
    {1258, "CP1258"},
    {1361, "JOHAB"},
    {10000, "MACINTOSH"},
    {10007, "MAC-CYRILLIC"},
    {10029, "MAC-CENTRALEUROPE"},
    {10079, "MAC-IS"},
    {12000, "UTF-32LE"},
    {12001, "UTF-32BE"},
    {20127, "ASCII"},
    {20273, "IBM273"},
    {20277, "IBM277"},
    {20278, "IBM278"},
    {20280, "IBM280"},
    {20284, "IBM284"},
    {20285, "IBM285"},
    {20290, "IBM290"},
    {20297, "IBM297"},
    {20420, "IBM420"},
    {20423, "IBM423"},
    {20424, "IBM424"},
    {20866, "KOI8-R"},
    {20871, "IBM871"},
    {20880, "IBM880"},
    {20905, "IBM905"},
    {20924, "IBM1047"},
    {20932, "EUC-JP"},
    {20936, "EUC-CN"},
    {21866, "KOI8-U"},
    {28591, "ISO-8859-1"},
    {28592, "ISO-8859-2"},
    {28593, "ISO-8859-3"},
    {28594, "ISO-8859-4"},
    {28595, "ISO-8859-5"},
    {28596, "ISO-8859-6"},
    {28597, "ISO-8859-7"},
    {28598, "ISO-8859-8"},
    {28599, "ISO-8859-9"},
    {28603, "ISO-8859-13"},
    {28605, "ISO-8859-15"},
    {38598, "ISO-8859-8"},
    {50220, "ISO-2022-JP"},
    {50221, "ISO-2022-JP"},
    {50222, "ISO-2022-JP"},
    {50225, "ISO-2022-KR"},
    {50227, "ISO-2022-CN"},
    {51932, "EUC-JP"},
    {51936, "EUC-CN"},
    {51949, "EUC-KR"},
    {54936, "GB18030"},
    {65000, "UTF-7"},
    {65001, "UTF-8"},
    {65005, "UTF-32LE"},
};

// One named reference: its name as written between '&' and ';', and the code point it stands for.
struct NamedEntity {
    const char* name;
    // A Unicode code point; AppendCodePoint splits values above 0xFFFF into a surrogate pair.
    char32_t value;
};
// The five XML entities and the HTML 4 named character entities, sorted by name.
constexpr NamedEntity kEntities[] = {
    {"AElig", 198},    {"Aacute", 193},  {"Acirc", 194},   {"Agrave", 192},  {"Alpha", 913},
    {"Aring", 197},    {"Atilde", 195},  {"Auml", 196},    {"Beta", 914},    {"Ccedil", 199},
    {"Chi", 935},      {"Dagger", 8225}, {"Delta", 916},   {"ETH", 208},     {"Eacute", 201},
    {"Ecirc", 202},    {"Egrave", 200},  {"Epsilon", 917}, {"Eta", 919},     {"Euml", 203},
    {"Gamma", 915},    {"Iacute", 205},  {"Icirc", 206},   {"Igrave", 204},  {"Iota", 921},
    {"Iuml", 207},     {"Kappa", 922},   {"Lambda", 923},  {"Mu", 924},      {"Ntilde", 209},
    {"Nu", 925},       {"OElig", 338},   {"Oacute", 211},  {"Ocirc", 212},   {"Ograve", 210},
    {"Omega", 937},    {"Omicron", 927}, {"Oslash", 216},  {"Otilde", 213},  {"Ouml", 214},
    {"Phi", 934},      {"Pi", 928},      {"Prime", 8243},  {"Psi", 936},     {"Rho", 929},
    {"Scaron", 352},   {"Sigma", 931},   {"THORN", 222},   {"Tau", 932},     {"Theta", 920},
    {"Uacute", 218},   {"Ucirc", 219},   {"Ugrave", 217},  {"Upsilon", 933}, {"Uuml", 220},
    {"Xi", 926},       {"Yacute", 221},  {"Yuml", 376},    {"Zeta", 918},    {"aacute", 225},
    {"acirc", 226},    {"acute", 180},   {"aelig", 230},   {"agrave", 224},  {"alefsym", 8501},
    {"alpha", 945},    {"amp", 38},      {"and", 8743},    {"ang", 8736},    {"apos", 39},
    {"aring", 229},    {"asymp", 8776},  {"atilde", 227},  {"auml", 228},    {"bdquo", 8222},
    {"beta", 946},     {"brvbar", 166},  {"bull", 8226},   {"cap", 8745},    {"ccedil", 231},
    {"cedil", 184},    {"cent", 162},    {"chi", 967},     {"circ", 710},    {"clubs", 9827},
    {"cong", 8773},    {"copy", 169},    {"crarr", 8629},  {"cup", 8746},    {"curren", 164},
    {"dArr", 8659},    {"dagger", 8224}, {"darr", 8595},   {"deg", 176},     {"delta", 948},
    {"diams", 9830},   {"divide", 247},  {"eacute", 233},  {"ecirc", 234},   {"egrave", 232},
    {"empty", 8709},   {"emsp", 8195},   {"ensp", 8194},   {"epsilon", 949}, {"equiv", 8801},
    {"eta", 951},      {"eth", 240},     {"euml", 235},    {"euro", 8364},   {"exist", 8707},
    {"fnof", 402},     {"forall", 8704}, {"frac12", 189},  {"frac14", 188},  {"frac34", 190},
    {"frasl", 8260},   {"gamma", 947},   {"ge", 8805},     {"gt", 62},       {"hArr", 8660},
    {"harr", 8596},    {"hearts", 9829}, {"hellip", 8230}, {"iacute", 237},  {"icirc", 238},
    {"iexcl", 161},    {"igrave", 236},  {"image", 8465},  {"infin", 8734},  {"int", 8747},
    {"iota", 953},     {"iquest", 191},  {"isin", 8712},   {"iuml", 239},    {"kappa", 954},
    {"lArr", 8656},    {"lambda", 955},  {"lang", 9001},   {"laquo", 171},   {"larr", 8592},
    {"lceil", 8968},   {"ldquo", 8220},  {"le", 8804},     {"lfloor", 8970}, {"lowast", 8727},
    {"loz", 9674},     {"lrm", 8206},    {"lsaquo", 8249}, {"lsquo", 8216},  {"lt", 60},
    {"macr", 175},     {"mdash", 8212},  {"micro", 181},   {"middot", 183},  {"minus", 8722},
    {"mu", 956},       {"nabla", 8711},  {"nbsp", 160},    {"ndash", 8211},  {"ne", 8800},
    {"ni", 8715},      {"not", 172},     {"notin", 8713},  {"nsub", 8836},   {"ntilde", 241},
    {"nu", 957},       {"oacute", 243},  {"ocirc", 244},   {"oelig", 339},   {"ograve", 242},
    {"oline", 8254},   {"omega", 969},   {"omicron", 959}, {"oplus", 8853},  {"or", 8744},
    {"ordf", 170},     {"ordm", 186},    {"oslash", 248},  {"otilde", 245},  {"otimes", 8855},
    {"ouml", 246},     {"para", 182},    {"part", 8706},   {"permil", 8240}, {"perp", 8869},
    {"phi", 966},      {"pi", 960},      {"piv", 982},     {"plusmn", 177},  {"pound", 163},
    {"prime", 8242},   {"prod", 8719},   {"prop", 8733},   {"psi", 968},     {"quot", 34},
    {"rArr", 8658},    {"radic", 8730},  {"rang", 9002},   {"raquo", 187},   {"rarr", 8594},
    {"rceil", 8969},   {"rdquo", 8221},  {"real", 8476},   {"reg", 174},     {"rfloor", 8971},
    {"rho", 961},      {"rlm", 8207},    {"rsaquo", 8250}, {"rsquo", 8217},  {"sbquo", 8218},
    {"scaron", 353},   {"sdot", 8901},   {"sect", 167},    {"shy", 173},     {"sigma", 963},
    {"sigmaf", 962},   {"sim", 8764},    {"spades", 9824}, {"sub", 8834},    {"sube", 8838},
    {"sum", 8721},     {"sup", 8835},    {"sup1", 185},    {"sup2", 178},    {"sup3", 179},
    {"supe", 8839},    {"szlig", 223},   {"tau", 964},     {"there4", 8756}, {"theta", 952},
    {"thetasym", 977}, {"thinsp", 8201}, {"thorn", 254},   {"tilde", 732},   {"times", 215},
    {"trade", 8482},   {"uArr", 8657},   {"uacute", 250},  {"uarr", 8593},   {"ucirc", 251},
    {"ugrave", 249},   {"uml", 168},     {"upsih", 978},   {"upsilon", 965}, {"uuml", 252},
    {"weierp", 8472},  {"xi", 958},      {"yacute", 253},  {"yen", 165},     {"yuml", 255},
    {"zeta", 950},     {"zwj", 8205},    {"zwnj", 8204},
};
// The count guards against an entry being added or lost unnoticed. The lookups scan linearly, so
// the sort order is not relied on.
static_assert(std::size(kEntities) == 253);

// Folds only ASCII capitals, independent of the locale; bytes from 0x80 up, such as those of UTF-8
// sequences, stay as they are.
char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
// The same folding for UTF-16 units; only 'A' to 'Z' change.
char16_t FoldAscii16(char16_t c) { return (c >= u'A' && c <= u'Z') ? c - u'A' + u'a' : c; }

// The four white-space characters of XML; other Unicode spaces do not count.
bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// Only the text side is folded, so `lower` must already be lowercase. The first check runs before
// the subtraction so that `at` past the end cannot make it wrap; e.g. a text of size 5, at 3 and
// "abc" leaves 2 units, fewer than 3, so false.
bool StartsWithFolded(std::u16string_view text, size_t at, std::u16string_view lower) {
    if (at > text.size() || text.size() - at < lower.size()) return false;
    for (size_t i = 0; i < lower.size(); ++i) {
        if (FoldAscii16(text[at + i]) != lower[i]) return false;
    }
    return true;
}

// The match must lie wholly before `end`, which must not exceed text.size(). Each position is
// tried in turn, so the cost is the text length times the length of `lower`.
size_t FindFolded(std::u16string_view text, std::u16string_view lower, size_t from, size_t end) {
    for (size_t i = from; i + lower.size() <= end; ++i) {
        if (StartsWithFolded(text, i, lower)) return i;
    }
    return std::u16string_view::npos;
}

// Only ASCII names can be charset names; anything else yields a name no table holds.
std::string NarrowName(std::u16string_view name) {
    std::string out;
    // Each non-ASCII unit becomes 0x7F, which appears in no table name, so such a name maps to no
    // code page.
    for (char16_t c : name) out.push_back(c < 0x80 ? static_cast<char>(c) : '\x7f');
    return out;
}

// The encoding pseudo-attribute of "<?xml ... ?>" at the very start.
bool FindXmlDeclarationEncoding(std::u16string_view text, bool& isXml, std::string& name) {
    // The declaration must be the very first text, and "<?xml" must be followed by white space or
    // '?', so "<?xml-stylesheet" is not taken for one.
    isXml =
        text.substr(0, 5) == u"<?xml" && text.size() > 5 && (IsSpace(text[5]) || text[5] == u'?');
    if (!isXml) return false;
    const size_t end = text.find(u"?>", 5);
    // Without "?>" the view covers the whole text, so an unterminated declaration is searched to
    // the end.
    const std::u16string_view decl = text.substr(0, end);
    size_t at = 5;
    // The match is case-sensitive, and "encoding" counts only when white space precedes it; `at`
    // is at least 5, so at - 1 stays inside the view. E.g. <?xml version="1.0" encoding='UTF-8'?>
    // yields "UTF-8".
    while ((at = decl.find(u"encoding", at)) != std::u16string_view::npos) {
        const bool spaced = IsSpace(decl[at - 1]);
        at += 8;
        if (!spaced) continue;
        size_t i = at;
        while (i < decl.size() && IsSpace(decl[i])) ++i;
        // White space may surround the '='; a match without '=' and a quote is skipped and the
        // search goes on.
        if (i >= decl.size() || decl[i] != u'=') continue;
        ++i;
        while (i < decl.size() && IsSpace(decl[i])) ++i;
        if (i >= decl.size() || (decl[i] != u'"' && decl[i] != u'\'')) continue;
        const size_t close = decl.find(decl[i], i + 1);
        // A value whose closing quote is missing ends the search with false rather than trying a
        // later "encoding".
        if (close == std::u16string_view::npos) return false;
        name = NarrowName(decl.substr(i + 1, close - i - 1));
        return true;
    }
    return false;
}

// The charset of a meta element in the head of an HTML document:
// <meta charset="..."> or <meta http-equiv="Content-Type" content="text/html; charset=...">.
bool FindMetaCharset(std::u16string_view text, std::string& name) {
    constexpr auto npos = std::u16string_view::npos;
    // Only a text that holds "<html" or "<head" anywhere, in any case, is searched for meta
    // elements.
    if (FindFolded(text, u"<html", 0, text.size()) == npos &&
        FindFolded(text, u"<head", 0, text.size()) == npos) {
        return false;
    }
    // The head ends at the first "</head" or "<body", whichever comes first; npos is the largest
    // size_t, so min picks the one found. With neither, the whole text is searched.
    size_t headEnd = std::min(FindFolded(text, u"</head", 0, text.size()),
                              FindFolded(text, u"<body", 0, text.size()));
    if (headEnd == npos) headEnd = text.size();
    size_t at = 0;
    while ((at = FindFolded(text, u"<meta", at, headEnd)) != npos) {
        at += 5;
        // Without a '>' the tag runs to the head's end. `at` was moved past "<meta" above, so the
        // loop always makes progress.
        const size_t tagEnd = std::min(text.find(u'>', at), headEnd);
        // "charset" anywhere in the tag matches, which covers both the charset attribute and the
        // charset= inside a content attribute.
        const size_t charset = FindFolded(text, u"charset", at, tagEnd);
        if (charset == npos) continue;
        size_t i = charset + 7;
        while (i < tagEnd && IsSpace(text[i])) ++i;
        if (i >= tagEnd || text[i] != u'=') continue;
        ++i;
        while (i < tagEnd && IsSpace(text[i])) ++i;
        // A single opening quote is skipped; the value then stops at white space, a quote, ';' or
        // '/'. E.g. content="text/html; charset=iso-8859-1" yields "iso-8859-1" and <meta
        // charset="utf-8"> yields "utf-8".
        if (i < tagEnd && (text[i] == u'"' || text[i] == u'\'')) ++i;
        size_t j = i;
        while (j < tagEnd && !IsSpace(text[j]) && text[j] != u'"' && text[j] != u'\'' &&
               text[j] != u';' && text[j] != u'/') {
            ++j;
        }
        // An empty value does not end the search; the next meta element is tried.
        if (j == i) continue;
        name = NarrowName(text.substr(i, j - i));
        return true;
    }
    return false;
}

// Values up to 0xFFFF are one unit; larger ones become a surrogate pair. E.g. U+1F600: 0x1F600 -
// 0x10000 = 0xF600, high unit 0xD800 + (0xF600 >> 10) = 0xD83D, low unit 0xDC00 + (0xF600 & 0x3FF)
// = 0xDE00. The value must not exceed 0x10FFFF, which IsCharacter ensures for references.
void AppendCodePoint(char32_t c, std::u16string& out) {
    if (c < 0x10000) {
        out.push_back(static_cast<char16_t>(c));
    } else {
        c -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    }
}

// Zero is excluded because ReferenceValue uses it to mean "no character". Surrogates and values
// beyond 0x10FFFF are excluded so that AppendCodePoint always yields well-formed UTF-16.
bool IsCharacter(uint64_t c) { return c != 0 && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

// The character a reference body (between '&' and ';') stands for; 0 when it is none.
char32_t ReferenceValue(std::u16string_view body) {
    // "#" with decimal digits, or "#x"/"#X" with hex digits; e.g. "#65" and "#x41" both give 0x41.
    // "#x" alone has no digits and gives 0, while a lone "#" is too short and falls to the named
    // lookup, which finds nothing.
    if (body.size() >= 2 && body[0] == u'#') {
        const bool hex = body[1] == u'x' || body[1] == u'X';
        const std::u16string_view digits = body.substr(hex ? 2 : 1);
        if (digits.empty()) return 0;
        uint64_t value = 0;
        for (char16_t c : digits) {
            int digit;
            if (c >= u'0' && c <= u'9') {
                digit = c - u'0';
            } else if (hex && c >= u'a' && c <= u'f') {
                digit = c - u'a' + 10;
            } else if (hex && c >= u'A' && c <= u'F') {
                digit = c - u'A' + 10;
            } else {
                return 0;
            }
            value = value * (hex ? 16 : 10) + digit;  // at most 8 digits: no overflow
        }
        // A reference to zero, a surrogate or a value beyond Unicode yields 0, and the caller then
        // keeps it as text.
        return IsCharacter(value) ? static_cast<char32_t>(value) : 0;
    }
    if (body.empty()) return 0;
    std::string name;
    for (char16_t c : body) name.push_back(static_cast<char>(c));  // ASCII, checked by caller
    // The name as written first: HTML tells &Sigma; from &sigma;. Then with capitals folded.
    for (const NamedEntity& e : kEntities) {
        // E.g. "Sigma" matches exactly and gives 931, while "SIGMA" matches only after folding and
        // gives 963, the value of "sigma"; "AMP" folds to "amp" and gives 38.
        if (name == e.name) return e.value;
    }
    std::string folded = name;
    std::transform(folded.begin(), folded.end(), folded.begin(), FoldAscii);
    for (const NamedEntity& e : kEntities) {
        if (folded == e.name) return e.value;
    }
    return 0;
}

}  // namespace

int CodePageFromCharsetName(std::string_view name) {
    // A name beginning with UTF-32 written in capitals maps to kCodePageUtf32 before the table is
    // consulted; other spellings go through the table.
    if (name.substr(0, 6) == "UTF-32") return kCodePageUtf32;
    // An empty or overlong name maps to the locale's code page without a search.
    if (name.empty() || name.size() >= 100) return kCodePageAnsi;
    std::string folded(name);
    std::transform(folded.begin(), folded.end(), folded.begin(), FoldAscii);
    const auto* end = std::end(kCharsetNames);
    // The comparator says whether an entry sorts before the key, which is what lower_bound needs
    // to return the first entry not less than the key.
    const auto* it = std::lower_bound(std::begin(kCharsetNames), end, folded,
                                      [](const CharsetName& entry, const std::string& key) {
                                          return key.compare(entry.name) > 0;
                                      });
    // lower_bound only gives a position, so the name must also match exactly; e.g. "UTF-8" folds
    // to "utf-8" and is found, while "utf-9" lands on a different entry and fails.
    if (it != end && folded == it->name) return it->codePage;
    return kCodePageAnsi;
}

// An unknown code page falls back to the locale's charset name, so callers always get some
// converter name.
std::string IconvNameForCodePage(int codePage) {
    for (const CodePageConverter& c : kConverters) {
        if (c.codePage == codePage) return c.iconvName;
    }
    return NarrowCharset();
}

// `name` is cleared on each false return. A text that begins with an XML declaration without an
// encoding is not searched for meta elements.
bool FindDeclaredEncoding(std::u16string_view text, std::string& name) {
    name.clear();
    bool isXml = false;
    if (FindXmlDeclarationEncoding(text, isXml, name)) return true;
    name.clear();
    if (isXml) return false;
    if (FindMetaCharset(text, name)) return true;
    name.clear();
    return false;
}

// Checks only the bit pattern of each byte from 0x80 up and that enough bytes from 0x80 up follow
// it. E.g. C3 A9: bit 0x20 of C3 is clear, so one more byte is needed, and A9 qualifies.
bool PassesUtf8Test(std::string_view bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) continue;
        size_t more;
        if (!(lead & 0x20)) {
            more = 1;
        } else if (!(lead & 0x10)) {
            more = 2;
        } else if (!(lead & 0x08)) {
            more = 3;
        } else {
            // A byte with bits 0xF8 all set starts no sequence that this test accepts.
            return false;
        }
        // A sequence cut off by the end of the bytes fails; the subtraction cannot wrap because
        // `i` is below bytes.size().
        if (bytes.size() - i - 1 < more) return false;
        for (size_t k = 1; k <= more; ++k) {
            if (static_cast<unsigned char>(bytes[i + k]) < 0x80) return false;
        }
        i += more;
    }
    return true;
}

// Each '&' starts a reference only when a known name or a valid number follows it with ';'.
// Otherwise the '&' is kept and scanning resumes right after it, so "&foo;" and a lone '&' pass
// through unchanged, while "a&lt;b" becomes "a<b".
std::u16string DecodeReferences(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const size_t amp = text.find(u'&', i);
        if (amp == std::u16string_view::npos) {
            out.append(text.substr(i));
            break;
        }
        out.append(text.substr(i, amp - i));
        // Up to nine ASCII characters, then ';'.
        size_t semi = std::u16string_view::npos;
        // The window runs to amp + 10 inclusive, which allows nine units between '&' and ';'; a
        // non-ASCII unit ends it early, so ReferenceValue only sees ASCII.
        for (size_t k = amp + 1; k < text.size() && k <= amp + 10; ++k) {
            if (text[k] == u';') {
                semi = k;
                break;
            }
            if (text[k] >= 0x80) break;
        }
        const char32_t value = semi == std::u16string_view::npos
                                   ? 0
                                   : ReferenceValue(text.substr(amp + 1, semi - amp - 1));
        if (value == 0) {
            out.push_back(u'&');
            i = amp + 1;
        } else {
            AppendCodePoint(value, out);
            i = semi + 1;
        }
    }
    return out;
}

// Escapes only '&', '<' and '>', enough for element text, since quotes matter only inside
// attribute values. E.g. "a<b & c" becomes "a&lt;b &amp; c".
std::u16string EscapeText(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (char16_t c : text) {
        switch (c) {
            case u'&':
                out.append(u"&amp;");
                break;
            case u'<':
                out.append(u"&lt;");
                break;
            case u'>':
                out.append(u"&gt;");
                break;
            default:
                out.push_back(c);
        }
    }
    return out;
}
