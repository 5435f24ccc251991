// The tools' command lines (frame_match, stage_data, walkthrough_run, product_timing, the
// paint loops): each tool lists its options in a CommandLine, one call an option, and CLI11
// (Debian's libcli11-dev) reads the command line by that table, writes --help from it and
// refuses an option it does not know, a missing value, a word too many or a choice not
// listed. One shape everywhere: --help prints the usage on stdout and exits with 0; a
// refusal is one line on stderr, "TOOL: REASON (--help shows the usage)", and exit code 2.
//
//     CommandLine options("frame_match", "Holds a screenshot ...");
//     options.Choice("--program", &programName, {"Vestrel", "Quorlen"}, "the program").Required();
//     options.Number("--distance", &distance, 14.0, 86.0, "Quorlen's camera distance");
//     int status = options.Read(argc, argv);  // -1: go on; else the exit code
//
// CLI11 rather than cxxopts (both header-only in Debian 12: libcli11-dev 2.1.2, libcxxopts-dev
// 3.1.1): walkthrough_run's two forms are subcommands with positional values, which cxxopts
// has no notion of, and CLI11 checks choices and options that need one another in the table.
// Only command_line.cpp includes CLI11: its code takes the compiler about 7 s a file, once.
//
// Numbers are read by command_line.cpp, not by CLI11's own conversion: that reads integers
// with strtoll in base 0 ("010" is 8, " 5" is 5) and lets NaN through CLI::Range. Ours take
// decimal digits only, the whole word, within a stated range, or refuse the value, naming
// the option.
#pragma once

#include <memory>
#include <string>
#include <vector>

class CommandLine {
public:
    CommandLine(const std::string& tool, const std::string& description);
    ~CommandLine();
    CommandLine(const CommandLine&) = delete;
    CommandLine& operator=(const CommandLine&) = delete;

    // An option "--name", or a positional value "NAME", of the table (or of the subcommand
    // last added), that stores its value when given:
    // any text;
    CommandLine& Text(const std::string& name, std::string* value, const std::string& description);
    // one of CHOICES;
    CommandLine& Choice(const std::string& name, std::string* value, const std::vector<std::string>& choices,
                        const std::string& description);
    // a whole number, or a number, from LOW to HIGH;
    CommandLine& Number(const std::string& name, int* value, int low, int high, const std::string& description);
    CommandLine& Number(const std::string& name, long* value, long low, long high, const std::string& description);
    CommandLine& Number(const std::string& name, long long* value, long long low, long long high,
                        const std::string& description);
    CommandLine& Number(const std::string& name, double* value, double low, double high,
                        const std::string& description);
    // "A:B", two whole numbers from LOW to HIGH, A at most B;
    CommandLine& Range(const std::string& name, long long* first, long long* second, long long low, long long high,
                       const std::string& description);
    // "WxH", a client area's size: Direct3D 11's largest texture is 16384 pixels on a side;
    CommandLine& ClientSize(const std::string& name, int* width, int* height, const std::string& description);
    // any text that WRONG finds nothing wrong with ("" when right; else why not), shown as FORM.
    CommandLine& Checked(const std::string& name, std::string* value, std::string (*wrong)(const std::string&),
                         const std::string& form, const std::string& description);

    // The option last added must be given; or needs the option OTHER.
    CommandLine& Required();
    CommandLine& Needs(const std::string& other);

    // A subcommand, one of which must be given; *CHOSEN becomes true when it is. The options
    // added after it are its own.
    CommandLine& Subcommand(const std::string& name, bool* chosen, const std::string& description);

    // Reads ARGC/ARGV by the table. Returns -1 to go on, with the values stored; else the exit
    // code to end with: 0 after --help, 2 after a refusal, and 2 for a table CLI11 could not
    // build (two options of one name: the tool's own fault, said so).
    int Read(int argc, char** argv);

private:
    struct Table;
    std::string Tool;
    std::unique_ptr<Table> Options;
};
