// CommandLine on CLI11 (command_line.h says why CLI11, and why our own number reading).
#include "tests/command_line.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <cstdio>
#include <exception>
#include <functional>
#include <system_error>
#include <type_traits>

namespace {

// TEXT, all of it, as a number within LOW to HIGH: decimal digits (and for a double a point
// and an exponent); a minus sign passes only where LOW is below zero.
template <typename Number>
bool ReadNumber(const std::string& text, Number low, Number high, Number* value)
{
    // A local takes the number first, so a refused text leaves *value as it was.
    Number read{};
    const char* end = text.data() + text.size();
    // from_chars skips no blanks and knows no prefix or plus sign: "010" is 10, while " 5" and
    // "+5" fail. It stops at the first character that doesn't fit, so "12x" ends short of end and
    // is refused below.
    std::from_chars_result result = std::from_chars(text.data(), end, read);
    // The range test is a negated "inside" on purpose. NaN fails both comparisons and is refused;
    // written as read < low || read > high, it would pass.
    if (text.empty() || result.ec != std::errc() || result.ptr != end || !(read >= low && read <= high))
        return false;
    *value = read;
    return true;
}

// TEXT as two numbers within LOW to HIGH with SEPARATOR between them: "792x573", "0:300".
bool ReadPair(const std::string& text, char separator, long long low, long long high, long long* first,
              long long* second)
{
    // Splits at the first separator only; in "1:2:3" the second part is "2:3", which ReadNumber
    // refuses at the colon.
    size_t at = text.find(separator);
    // *first may already be written when the second number fails, so callers pass temporaries and
    // copy them on success.
    return at != std::string::npos && ReadNumber(text.substr(0, at), low, high, first) &&
           ReadNumber(text.substr(at + 1), low, high, second);
}

template <typename Number>
std::string RangeText(Number low, Number high)
{
    // An ordinary if, so both branches must compile for every Number; the casts to double below
    // serve that.
    if (!std::is_floating_point<Number>::value)
        return std::to_string(low) + " to " + std::to_string(high);
    char text[64];
    // %g gives "14 to 86" where std::to_string would give "14.000000 to 86.000000".
    std::snprintf(text, sizeof text, "%g to %g", (double)low, (double)high);
    return text;
}

}  // namespace

struct CommandLine::Table {
    CLI::App App;
    // Points into this same object, so a Table must stay where it was built; the unique_ptr that
    // owns it sees to that.
    CLI::App* Current = &App;  // where options go: the table, or its last subcommand
    // The option that Required and Needs act on; null until the first option is added, and again
    // after each Subcommand.
    CLI::Option* Last = nullptr;
    std::string Fault;  // what CLI11 refused of the table itself

    // CLI::App takes the description first and the name second.
    Table(const std::string& tool, const std::string& description) : App(description, tool) {}

    // Adds an option by ADD (CLI11's own calls); a table CLI11 refuses is kept for Read.
    CommandLine& Add(CommandLine& line, const std::function<CLI::Option*(CLI::App&)>& add)
    {
        // After one fault nothing more is added, so Read reports the first cause and not errors
        // that follow from it.
        if (Fault.empty()) {
            try {
                Last = add(*Current);
            } catch (const std::exception& refused) {
                Fault = refused.what();
            }
        }
        return line;
    }

    // An option that hands its text to STORE, which throws CLI::ValidationError when wrong.
    CommandLine& AddRead(CommandLine& line, const std::string& name, const std::string& description,
                         const std::string& form, const std::function<void(const std::string&)>& store)
    {
        // Capturing by reference works here because Add runs the lambda before it returns.
        return Add(line, [&](CLI::App& app) {
            return app.add_option_function<std::string>(name, store, description)->type_name(form);
        });
    }

    template <typename Number>
    CommandLine& AddNumber(CommandLine& line, const std::string& name, Number* value, Number low, Number high,
                           const std::string& description)
    {
        const bool whole = !std::is_floating_point<Number>::value;
        std::string range = RangeText(low, high);
        return AddRead(line, name, description + " [" + range + "]", whole ? "N" : "NUMBER",
                       [=](const std::string& text) {
                           // Runs during Read, long after AddNumber has returned, hence the
                           // capture by copy. The pointer is copied, not the number, so the
                           // caller's variable must still exist then.
                           if (!ReadNumber(text, low, high, value))
                               throw CLI::ValidationError(name, "'" + text + "' is not a " + (whole ? "whole " : "") +
                                                                    "number from " + range);
                       });
    }
};

CommandLine::CommandLine(const std::string& tool, const std::string& description) : Tool(tool)
{
    // On failure Options stays null: every later call on the table does nothing, and Read returns
    // 2.
    try {
        Options = std::make_unique<Table>(tool, description);
    } catch (const std::exception& refused) {
        std::fprintf(stderr, "%s: cannot make its option table: %s\n", tool.c_str(), refused.what());
    }
}

// Defined here because unique_ptr needs the complete Table to delete it, and the header only
// declares it.
CommandLine::~CommandLine() = default;

CommandLine& CommandLine::Text(const std::string& name, std::string* value, const std::string& description)
{
    if (!Options)
        return *this;
    // CLI11 keeps a reference to *value and writes it while parsing, so the string must outlive
    // Read; when the option is absent, its preset value stays.
    return Options->Add(*this, [&](CLI::App& app) { return app.add_option(name, *value, description); });
}

CommandLine& CommandLine::Choice(const std::string& name, std::string* value, const std::vector<std::string>& choices,
                                 const std::string& description)
{
    if (!Options)
        return *this;
    return Options->Add(*this, [&](CLI::App& app) {
        // With no filter given, IsMember compares exactly, so a choice in the wrong case is
        // refused.
        return app.add_option(name, *value, description)->check(CLI::IsMember(choices));
    });
}

CommandLine& CommandLine::Number(const std::string& name, int* value, int low, int high, const std::string& description)
{
    // Reading straight into an int means a number too large for it is refused by from_chars, not
    // cut down.
    return Options ? Options->AddNumber(*this, name, value, low, high, description) : *this;
}

CommandLine& CommandLine::Number(const std::string& name, long* value, long low, long high,
                                 const std::string& description)
{
    return Options ? Options->AddNumber(*this, name, value, low, high, description) : *this;
}

CommandLine& CommandLine::Number(const std::string& name, long long* value, long long low, long long high,
                                 const std::string& description)
{
    return Options ? Options->AddNumber(*this, name, value, low, high, description) : *this;
}

CommandLine& CommandLine::Number(const std::string& name, double* value, double low, double high,
                                 const std::string& description)
{
    return Options ? Options->AddNumber(*this, name, value, low, high, description) : *this;
}

CommandLine& CommandLine::Range(const std::string& name, long long* first, long long* second, long long low,
                                long long high, const std::string& description)
{
    if (!Options)
        return *this;
    return Options->AddRead(*this, name, description, "A:B", [=](const std::string& text) {
        long long a, b;
        // a and b are compared only once both have been read. "5:5" passes, "5:3" does not.
        if (!ReadPair(text, ':', low, high, &a, &b) || a > b)
            throw CLI::ValidationError(name, "'" + text + "' is not A:B of whole numbers from " + RangeText(low, high) +
                                                 ", A at most B");
        *first = a, *second = b;
    });
}

CommandLine& CommandLine::ClientSize(const std::string& name, int* width, int* height, const std::string& description)
{
    const long long Largest = 16384;
    if (!Options)
        return *this;
    return Options->AddRead(*this, name, description, "WxH", [=](const std::string& text) {
        long long w, h;
        // "0x600" splits into 0 and 600 and is refused because 0 is below 1. The upper bound also
        // keeps the casts to int exact.
        if (!ReadPair(text, 'x', 1, Largest, &w, &h))
            throw CLI::ValidationError(name,
                                       "'" + text + "' is not WxH, whole numbers from " + RangeText(1LL, Largest));
        *width = (int)w, *height = (int)h;
    });
}

CommandLine& CommandLine::Checked(const std::string& name, std::string* value, std::string (*wrong)(const std::string&),
                                  const std::string& form, const std::string& description)
{
    if (!Options)
        return *this;
    return Options->Add(*this, [&](CLI::App& app) {
        // A CLI11 validator reports success by an empty string, the same convention as wrong. The
        // function pointer is captured by value because the check runs during Read.
        return app.add_option(name, *value, description)
            ->check(CLI::Validator([wrong](std::string& text) { return wrong(text); }, form, form));
    });
}

CommandLine& CommandLine::Required()
{
    if (!Options || !Options->Last)
        return *this;
    // Goes through Add so that an exception lands in Fault; the call returns the same option, so
    // Last is unchanged.
    return Options->Add(*this, [this](CLI::App&) { return Options->Last->required(); });
}

CommandLine& CommandLine::Needs(const std::string& other)
{
    if (!Options || !Options->Last)
        return *this;
    // CLI11 looks the name up at once and throws when it is unknown, so the other option must be
    // added first.
    return Options->Add(*this, [&](CLI::App&) { return Options->Last->needs(other); });
}

CommandLine& CommandLine::Subcommand(const std::string& name, bool* chosen, const std::string& description)
{
    if (!Options || !Options->Fault.empty())
        return *this;
    try {
        // Exactly one subcommand must then be given; repeating the call for each subcommand
        // changes nothing.
        Options->App.require_subcommand(1);
        // Added to App and not to Current, which makes subcommands siblings instead of nesting
        // each in the one before.
        Options->Current = Options->App.add_subcommand(name, description);
        Options->Current->callback([chosen]() { *chosen = true; });
        // Keeps a Required or Needs that directly follows from changing an option of the previous
        // subcommand or of the main table.
        Options->Last = nullptr;
    } catch (const std::exception& refused) {
        Options->Fault = refused.what();
    }
    return *this;
}

int CommandLine::Read(int argc, char** argv)
{
    // The constructor has already printed the reason.
    if (!Options)
        return 2;
    if (!Options->Fault.empty()) {
        std::fprintf(stderr, "%s: its own option table is wrong: %s\n", Tool.c_str(), Options->Fault.c_str());
        return 2;
    }
    try {
        // CallForHelp is itself a ParseError, so it is caught first; otherwise --help would end as
        // a refusal with code 2. The outer try also covers an exception thrown while the help text
        // is built.
        try {
            // Checks, stores and subcommand callbacks all run in here. A refusal can come after
            // some values were stored, so rely on them only when Read returns -1.
            Options->App.parse(argc, argv);
        } catch (const CLI::CallForHelp&) {
            std::fputs(Options->App.help().c_str(), stdout);
            return 0;
        }
        return -1;
    } catch (const CLI::ParseError& refusal) {
        std::fprintf(stderr, "%s: %s (--help shows the usage)\n", Tool.c_str(), refusal.what());
    } catch (const std::exception& fault) {
        // Reached by exceptions that are not about the user's words; the ParseError clause has to
        // stand above, since that type derives from std::exception.
        std::fprintf(stderr, "%s: its own option table is wrong: %s\n", Tool.c_str(), fault.what());
    }
    return 2;
}
