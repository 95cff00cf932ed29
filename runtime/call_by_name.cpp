// The call-by-name table walk and its failure text.
#include "runtime/call_by_name.h"

#include <cstring>
#include <string>

#include "runtime/error_log.h"

namespace {

// An end row alone, so currentTable is never null and an empty walk stops at once.
const CallByNameEntry emptyTable[] = {{nullptr, nullptr}};
const CallByNameEntry* currentTable = emptyTable;

}  // namespace

void SetCallByNameTable(const CallByNameEntry* table) { currentTable = table ? table : emptyTable; }

// The first row with an exactly equal name wins; a later row of the same name is never reached.
double CALLBYNAME(const StrVal& name) {
    for (const CallByNameEntry* row = currentTable; row->name != nullptr; ++row) {
        if (std::strcmp(row->name, StrValCStr(name)) == 0) {
            row->function();
            return 1.0;
        }
    }
    std::string text = std::string("CALLBYNAME \"") + StrValCStr(name) + "\" *** failed ***\n";
    DebugPrint(StrVal(text.c_str()));
    return 0.0;
}
