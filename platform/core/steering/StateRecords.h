#pragma once
/// @file StateRecords.h
/// @brief Small records the rule keeps in the user's own state folder (the
/// journals' store): a line a record, fields split by tabs, each record file
/// written whole.

#include <string>
#include <vector>

namespace qor::core::detail {

/// @brief A field of a record line: a tab, a line end and a backslash are
/// written as escapes, so none stands in it as it is.
std::string EscapedRecordField(const std::string& text);
/// @brief The text of a field EscapedRecordField wrote.
std::string UnescapedRecordField(const std::string& text);

/// @brief The store folder, opened; -1 when there is no safe one.
int OpenRecordStore(bool create);

/// @brief The whole lines of the record @p name in the store @p storeFd
/// (a line cut short is no record); none when there is no readable one.
std::vector<std::string> ReadRecordLines(int storeFd, const char* name);

/// @brief Writes @p text whole as the record @p name: a temporary of the
/// user's alone (named by host and process, as the store may be shared over
/// NFS), flushed, renamed over the record. A failed write leaves the record
/// as it was.
void WriteRecordText(int storeFd, const char* name, const std::string& text);

} // namespace qor::core::detail
