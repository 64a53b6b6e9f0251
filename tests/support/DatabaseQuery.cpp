/*
 * Runs one SQL query on a database opened read-only and flattens each row into '|'-joined text,
 * and QueryText joins those rows into one text with a newline after each row.
 */
#include "DatabaseQuery.h"

#include <sqlite3.h>

std::vector<std::string> QueryRows(const std::filesystem::path& database, const char* sql,
                                   std::chrono::milliseconds busy) {
    std::vector<std::string> rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, static_cast<int>(busy.count()));
        sqlite3_stmt* query = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &query, nullptr) == SQLITE_OK) {
            while (sqlite3_step(query) == SQLITE_ROW) {
                std::string row;
                for (int c = 0; c < sqlite3_column_count(query); ++c) {
                    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(query, c));
                    // A NULL column has no text and shows as "NULL", so the row 1, NULL, 'a' reads
                    // "1|NULL|a".
                    row += (c ? "|" : "") + std::string(text ? text : "NULL");
                }
                rows.push_back(row);
            }
        }
        sqlite3_finalize(query);
    }
    // Closed outside the check because SQLite can hand back a handle even when the open fails, and
    // closing a null handle does nothing.
    sqlite3_close(db);
    return rows;
}

std::string QueryText(const std::filesystem::path& database, const char* sql) {
    std::string text;
    for (const std::string& row : QueryRows(database, sql)) text += row + "\n";
    return text;
}
