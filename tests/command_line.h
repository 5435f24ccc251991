// The tools' command lines (frame_match, stage_data, walkthrough_run, product_timing, the
// paint loops), read by CLI11, Debian's libcli11-dev: its App holds each tool's table of
// options, writes --help from it and refuses an option it does not know, a missing value,
// a word too many or a choice not listed. One shape everywhere: --help prints the usage on
// stdout and exits with 0; a refusal is one line on stderr, "TOOL: REASON (--help shows the
// usage)", and exit code 2.
//
// CLI11 rather than cxxopts (both header-only in Debian 12: libcli11-dev 2.1.2, libcxxopts-dev
// 3.1.1): walkthrough_run's two forms are subcommands with positional values, which cxxopts
// has no notion of, and CLI11 checks choices and options that need one another in the table.
//
// Numbers are read here, not by CLI11's own conversion: that reads integers with strtoll in
// base 0 ("010" is 8, " 5" is 5) and lets NaN through CLI::Range. These take decimal digits
// only, the whole word, within a stated range, or refuse the value, naming the option.
#pragma once

#include <CLI/CLI.hpp>
#include <charconv>
#include <cstdio>
#include <functional>
#include <string>
#include <system_error>
#include <type_traits>

// A tool's table is a lambda in its main, [&](auto& app) { app.add_option(...); ... }, one
// option an entry, storing into main's variables. Generic, because clang-tidy's
// bugprone-exception-escape reads the body of a lambda as code of the function that holds
// it, where CLI11's throws would escape; it runs here, inside the try, and the rest of main
// stays checked.
//
// Builds the table of the tool NAME with DEFINE(app) and parses ARGC/ARGV by it. Returns -1
// to go on, with the values stored; else the exit code to end with. Every CLI11 call is
// made in here, so that none of its exceptions can leave main: a table CLI11 cannot build
// (two options of one name: CLI::ConstructionError, or a standard exception from inside it)
// is a fault of the tool's own, said so, with exit code 2 too.
inline int ReadCommandLine(const std::string& name, const std::string& description, int argc, char** argv,
                           const std::function<void(CLI::App&)>& define)
{
    try {
        CLI::App app(description, name);
        define(app);
        try {
            app.parse(argc, argv);
        } catch (const CLI::CallForHelp&) {
            std::fputs(app.help().c_str(), stdout);
            return 0;
        }
        return -1;
    } catch (const CLI::ParseError& refusal) {
        std::fprintf(stderr, "%s: %s (--help shows the usage)\n", name.c_str(), refusal.what());
    } catch (const std::exception& fault) {
        std::fprintf(stderr, "%s: its own option table is wrong: %s\n", name.c_str(), fault.what());
    }
    return 2;
}

// TEXT, all of it, as a number within LOW to HIGH: decimal digits (and for a double a point
// and an exponent), a minus sign only where LOW is below zero.
template <typename Number>
bool ReadNumber(const std::string& text, Number low, Number high, Number* value)
{
    Number read{};
    const char* end = text.data() + text.size();
    std::from_chars_result result = std::from_chars(text.data(), end, read);
    if (text.empty() || result.ec != std::errc() || result.ptr != end || !(read >= low && read <= high))
        return false;
    *value = read;
    return true;
}

// TEXT as two numbers within LOW to HIGH with SEPARATOR between them: "792x573", "0:300".
template <typename Number>
bool ReadPair(const std::string& text, char separator, Number low, Number high, Number* first, Number* second)
{
    size_t at = text.find(separator);
    return at != std::string::npos && ReadNumber(text.substr(0, at), low, high, first) &&
           ReadNumber(text.substr(at + 1), low, high, second);
}

// An option or positional value NAME (as CLI11 names them: "--reach", or "WIDTH") read into
// *VALUE when given: a whole number, or a double, from LOW to HIGH.
template <typename Number>
CLI::Option* AddNumber(CLI::App& app, const std::string& name, Number* value, Number low, Number high,
                       const std::string& description)
{
    std::string range = std::to_string(low) + " to " + std::to_string(high);
    if (std::is_floating_point<Number>::value) {
        char text[64];
        std::snprintf(text, sizeof text, "%g to %g", (double)low, (double)high);
        range = text;
    }
    return app
        .add_option_function<std::string>(
            name,
            [name, value, low, high, range](const std::string& text) {
                if (!ReadNumber(text, low, high, value))
                    throw CLI::ValidationError(name, "'" + text + "' is not a " +
                                                         (std::is_floating_point<Number>::value ? "" : "whole ") +
                                                         "number from " + range);
            },
            description + " [" + range + "]")
        ->type_name(std::is_floating_point<Number>::value ? "NUMBER" : "N");
}

// An option NAME of a range of whole numbers, "A:B", each from LOW to HIGH, A at most B.
inline CLI::Option* AddRange(CLI::App& app, const std::string& name, long long low, long long high, long long* first,
                             long long* second, const std::string& description)
{
    return app
        .add_option_function<std::string>(
            name,
            [=](const std::string& text) {
                long long a, b;
                if (!ReadPair(text, ':', low, high, &a, &b) || a > b)
                    throw CLI::ValidationError(name, "'" + text + "' is not A:B of whole numbers from " +
                                                         std::to_string(low) + " to " + std::to_string(high) +
                                                         ", A at most B");
                *first = a, *second = b;
            },
            description)
        ->type_name("A:B");
}

// A client area's size, "WxH": Direct3D 11's largest texture is 16384 pixels on a side.
inline CLI::Option* AddClientSize(CLI::App& app, const std::string& name, int* width, int* height,
                                  const std::string& description)
{
    const long long Largest = 16384;
    return app
        .add_option_function<std::string>(
            name,
            [=](const std::string& text) {
                long long w, h;
                if (!ReadPair(text, 'x', 1LL, Largest, &w, &h))
                    throw CLI::ValidationError(name, "'" + text + "' is not WxH, whole numbers from 1 to " +
                                                         std::to_string(Largest));
                *width = (int)w, *height = (int)h;
            },
            description)
        ->type_name("WxH");
}
