/*
 * Splits compile date and time texts into numeric fields, leaving unread ones 0.
 */
#include "app/startup/BuildStamp.h"

#include <cstdio>
#include <cstring>

namespace qor::gui {

TBuildStamp gParseBuildStamp(const char* date, const char* time)
{
    static const char* const cMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    TBuildStamp stamp;
    if (date != nullptr) {
        char month[4] = {};
        // sscanf stops at the first field it cannot read, so the fields after it stay 0.
        std::sscanf(date, "%3s %d %d", month, &stamp.day, &stamp.year);
        // The abbreviation must match exactly and case-sensitively; with no match the month stays
        // 0.
        for (int i = 0; i < 12; ++i)
            if (std::strcmp(month, cMonths[i]) == 0)
                stamp.month = i + 1;
    }
    if (time != nullptr)
        std::sscanf(time, "%d:%d:%d", &stamp.hour, &stamp.minute, &stamp.second);
    return stamp;
}

} // namespace qor::gui
