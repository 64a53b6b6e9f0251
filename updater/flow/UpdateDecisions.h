// The updater's decisions, as plain functions without any program around them: reading and
// comparing version texts, which server version may become a file or folder name, and which
// replaced version's folder may be deleted. No state; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// A parsed version: its first three parts and the text it was parsed from.
struct VersionNumber {
    int32_t nFirst = 0;
    int32_t nSecond = 0;
    int32_t nThird = 0;
    std::u16string strText;
};

// Cuts `text` at dots from the left and reads up to three parts, each as a decimal integer the
// way _wtoi reads one (leading white space, optional sign, digits up to the first other
// character; none gives 0; out of range saturates). Missing parts are 0; a fourth part is
// ignored: "1.2.3.4" gives 1, 2, 3; "2.1" gives 2, 1, 0; "1..3" gives 1, 0, 3; "" gives 0, 0, 0.
VersionNumber ParseVersion(std::u16string_view text);

// True when `candidate` is newer than `installed`: the first differing part, compared as signed
// integers, is greater. Equal parts give false, whatever the texts ("1.2" equals "1.2.0").
bool IsNewerVersion(const VersionNumber& installed, const VersionNumber& candidate);

// Whether a version text may become part of a file or folder name in the installation folder:
// not empty, no '/', '\' or ':', and not "." or "..".
bool IsUsableVersionText(std::u16string_view text);

// Whether the folder that "LastVersion" names may be deleted: the text is a usable version text
// and differs from the installed version's (whose folder holds the running client).
bool MayDeleteVersionFolder(std::u16string_view lastVersion, std::u16string_view installedVersion);
