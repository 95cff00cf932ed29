// SavedEnvironment: environment variables a test changes, put back as they
// were (or unset again) when it goes out of scope, so that the cases after
// it in the same process see the run's own values.
#pragma once

#include <stdlib.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace host {

class SavedEnvironment {
public:
    SavedEnvironment(std::initializer_list<const char*> names) {
        for (const char* name : names) {
            const char* value = getenv(name);
            saved_.push_back(Saved{name, value != nullptr, value ? value : ""});
        }
    }
    ~SavedEnvironment() {
        for (const Saved& variable : saved_) {
            if (variable.set) {
                setenv(variable.name.c_str(), variable.value.c_str(), 1);
            } else {
                unsetenv(variable.name.c_str());
            }
        }
    }
    SavedEnvironment(const SavedEnvironment&) = delete;
    SavedEnvironment& operator=(const SavedEnvironment&) = delete;

private:
    struct Saved {
        std::string name;
        bool set;
        std::string value;
    };
    std::vector<Saved> saved_;
};

}  // namespace host
