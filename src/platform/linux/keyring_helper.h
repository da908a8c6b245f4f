#pragma once

#include <optional>
#include <string_view>

// The keyring helper (halvane-keyring): a small program that does one Secret Service operation through QtKeychain and
// ends, so that the keyring's libraries (QtKeychain, libsecret, GIO, libgcrypt) never stay mapped in the app.
//
//   halvane-keyring read SERVICE KEY     the secret on standard output
//   halvane-keyring write SERVICE KEY    the secret on standard input
//   halvane-keyring remove SERVICE KEY
//
// The secret travels only through the pipes between the app and its own child, never on a command line.
namespace halvane::keyring_helper {

inline constexpr char programName[] = "halvane-keyring";

enum class Operation { read, write, remove };

// The word that names `operation` on the helper's command line.
constexpr const char *wordOf(Operation operation) {
    switch (operation) {
    case Operation::read:
        return "read";
    case Operation::write:
        return "write";
    case Operation::remove:
        return "remove";
    }
    return "";
}

// The operation a command-line word names; nullopt for any other word.
inline std::optional<Operation> operationNamed(std::string_view word) {
    for (const Operation operation : {Operation::read, Operation::write, Operation::remove})
        if (word == wordOf(operation))
            return operation;
    return std::nullopt;
}

// How the helper ends.
enum Status : int {
    done = 0,        // written, removed, or read (the secret on standard output)
    usage = 2,       // arguments it does not understand
    notFound = 3,    // no such entry (a read)
    unavailable = 4, // no Secret Service to keep it in: one line on standard error says why
};

} // namespace halvane::keyring_helper
