// The built program's forms for scripts, run as a script runs them: arguments, standard input
// from a file, standard output and standard error to files (or to a full device or a pipe
// without a reader), and the exit status.
#include <bit>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

extern char** environ;

namespace {

struct ScriptRun {
    int status = -1;  ///< exit status, or -1 when the run did not end normally
    std::string out;
    std::string err;
};

enum class Output {
    file,            ///< standard output to a file, read back
    full_device,     ///< /dev/full: every write fails with ENOSPC
    pipe_no_reader,  ///< a pipe whose reading end is closed: every write fails with EPIPE
};

std::string temp_path(const char* tag) {
    return ::testing::TempDir() + "tolvenar_script_" + tag + "_" + std::to_string(::getpid());
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

ScriptRun run(const std::vector<std::string>& arguments, const std::string& input = "",
              Output output = Output::file) {
    const std::string in_path = temp_path("in");
    const std::string out_path = temp_path("out");
    const std::string err_path = temp_path("err");
    std::ofstream(in_path, std::ios::binary) << input;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, in_path.c_str(), O_RDONLY, 0);
    int pipe_ends[2] = {-1, -1};
    if (output == Output::file) {
        posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    } else if (output == Output::full_device) {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/full", O_WRONLY, 0);
    } else {
        EXPECT_EQ(::pipe(pipe_ends), 0);
        ::close(pipe_ends[0]);
        posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 1);
    }
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A session of its own: no controlling terminal, as under a script runner.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    std::vector<char*> argv{const_cast<char*>(TOLVENAR_BINARY)};
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    ScriptRun result;
    const int spawned = posix_spawn(&pid, TOLVENAR_BINARY, &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (pipe_ends[1] >= 0) ::close(pipe_ends[1]);
    EXPECT_EQ(spawned, 0);
    if (spawned != 0) return result;
    int wstatus = 0;
    ::waitpid(pid, &wstatus, 0);
    if (WIFEXITED(wstatus)) result.status = WEXITSTATUS(wstatus);
    if (output == Output::file) result.out = read_file(out_path);
    result.err = read_file(err_path);
    for (const std::string& path : {in_path, out_path, err_path}) std::remove(path.c_str());
    return result;
}

const std::string header = "frequency\tstatus\tband\ttransmit\treceive\tglobal\tcell\tchannel\n";
const std::string no_channel = "\t\t\t\t\t\t\n";

std::vector<std::string> split(std::string_view text, std::string_view separator) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = text.find(separator, from);
        if (at == std::string_view::npos) break;
        parts.emplace_back(text.substr(from, at - from));
        from = at + separator.size();
    }
    parts.emplace_back(text.substr(from));
    return parts;
}

std::string without_leading_blanks(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    return std::string(first == std::string_view::npos ? "" : text.substr(first));
}

// Every form, status, escape, failure and exit status, byte for byte.
TEST(ScriptForms, AnswerExactly) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::string input;
        std::string out;
        std::string err;
        int status;
    };
    const std::string usage = "; try 'tolvenar --help'\n";
    const Case cases[] = {
        // Arguments: the entry as given, the status, then the fields without their leading blanks.
        {"one entry", {"870.04"}, "", header + "870.04\tok\tA\t870.030\t825.030\t1\t18\t16\n", "", 0},
        {"entries in turn",
         {"870.045", "870.0451", "879.39", "880.02", "885", "889.995"},
         "",
         header + "870.045\tok\tA\t870.030\t825.030\t1\t18\t16\n" +
             "870.0451\tok\tA\t870.060\t825.060\t2\t17\t16\n" +
             "879.39\tok\tA\t879.390\t834.390\t313\t21\t1\n" +
             "880.02\tok\tB\t880.020\t835.020\t334\t1\t1\n" + "885\tok\tB\t885.000\t840.000\t500\t20\t8\n" +
             "889.995\tok\tB\t889.980\t844.980\t666\t18\t16\n",
         "",
         0},
        {"every status; the run goes on",
         {"abc", "890", "889.9951", "870.0299", "1E39", "1D400", "12.5%", "&H1FFFFFFFF&", " 870.03 ", "",
          "870.029999", "3.4028235677973366E38", "3.4028235677973362E38", "880,5", "880.5x", "880MHz"},
         "",
         header + "abc\tnot-a-number" + no_channel + "890\tout-of-range" + no_channel +
             "889.9951\tout-of-range" + no_channel + "870.0299\tout-of-range" + no_channel +
             "1E39\toverflow" + no_channel + "1D400\toverflow" + no_channel + "12.5%\ttype-mismatch" +
             no_channel + "&H1FFFFFFFF&\ttype-mismatch" + no_channel +
             " 870.03 \tok\tA\t870.030\t825.030\t1\t18\t16\n" + "\tempty" + no_channel +
             "870.029999\tok\tA\t870.030\t825.030\t1\t18\t16\n" + "3.4028235677973366E38\toverflow" +
             no_channel + "3.4028235677973362E38\tout-of-range" + no_channel + "880,5\tnot-a-number" +
             no_channel + "880.5x\tnot-a-number" + no_channel + "880MHz\tnot-a-number" + no_channel,
         "",
         1},
        {"an empty argument is a row that is not ok", {""}, "", header + "\tempty" + no_channel, "", 1},
        {"the entry cannot break the row or reach a terminal",
         {"880\tfoo", "885\nbar", "a\\b\r", "\x1b]0;x\x07", std::string("\xc2\x9b") + "2J", "caf\xc3\xa9",
          "\xff"},
         "",
         header + "880\\tfoo\tnot-a-number" + no_channel + "885\\nbar\tnot-a-number" + no_channel +
             "a\\\\b\\r\tnot-a-number" + no_channel + "\\x1b]0;x\\x07\tnot-a-number" + no_channel +
             "\\xc2\\x9b2J\tnot-a-number" + no_channel + "caf\xc3\xa9\tnot-a-number" + no_channel +
             "\\xff\tnot-a-number" + no_channel,
         "",
         1},
        {"-- ends the options",
         {"--", "-870", "--plan", "-", "--json"},
         "",
         header + "-870\tout-of-range" + no_channel + "--plan\tnot-a-number" + no_channel +
             "-\tnot-a-number" + no_channel + "--json\tnot-a-number" + no_channel,
         "",
         1},
        // The screen reads over blanks inside a number; to a script they make it no number.
        {"blanks inside a number",
         {"8 80", "870\t.04", "880 5", " 885\t"},
         "",
         header + "8 80\tnot-a-number" + no_channel + "870\\t.04\tnot-a-number" + no_channel +
             "880 5\tnot-a-number" + no_channel + " 885\\t\tok\tB\t885.000\t840.000\t500\t20\t8\n",
         "",
         1},
        {"blanks inside a number, on lines",
         {"--json", "-"},
         "870. 04\n8.8E 2\n\t885 \r\n",
         R"({"frequency":"870. 04","status":"not-a-number"})"
         "\n"
         R"({"frequency":"8.8E 2","status":"not-a-number"})"
         "\n"
         R"({"frequency":"\t885 ","status":"ok","band":"B","transmit":885.000,"receive":840.000,"global":500,"cell":20,"channel":8})"
         "\n",
         "",
         1},
        {"-- alone: no entries", {"--"}, "", header, "", 0},
        // JSON Lines: numbers as numbers, the absent fields left out, no header.
        {"JSON",
         {"--json", "870.04", "890", "", "880\t\"x\"\\\x01\x7f\xc2\x85\xff\xe2\x82"},
         "",
         R"({"frequency":"870.04","status":"ok","band":"A","transmit":870.030,"receive":825.030,"global":1,"cell":18,"channel":16})"
         "\n"
         R"({"frequency":"890","status":"out-of-range"})"
         "\n"
         R"({"frequency":"","status":"empty"})"
         "\n"
         R"({"frequency":"880\t\"x\"\\\u0001\u007f\u0085\ufffd\ufffd","status":"not-a-number"})"
         "\n",
         "",
         1},
        {"no header", {"--no-header", "885"}, "", "885\tok\tB\t885.000\t840.000\t500\t20\t8\n", "", 0},
        {"JSON without a header is JSON",
         {"885", "--json", "--no-header"},
         "",
         R"({"frequency":"885","status":"ok","band":"B","transmit":885.000,"receive":840.000,"global":500,"cell":20,"channel":8})"
         "\n",
         "",
         0},
        // Lines of standard input: LF and CR LF, a last line without its end, empty lines.
        {"lines",
         {"-"},
         "870.04\n880.02\r\n\nabc\r\n\r\n889.98",
         header + "870.04\tok\tA\t870.030\t825.030\t1\t18\t16\n" +
             "880.02\tok\tB\t880.020\t835.020\t334\t1\t1\n" + "\tempty" + no_channel + "abc\tnot-a-number" +
             no_channel + "\tempty" + no_channel + "889.98\tok\tB\t889.980\t844.980\t666\t18\t16\n",
         "",
         1},
        {"a line's CR and NUL",
         {"-"},
         std::string("\r885\n8\0"
                     "85\n",
                     10),
         header + "\\r885\tok\tB\t885.000\t840.000\t500\t20\t8\n" + "8\\x0085\tnot-a-number" + no_channel,
         "",
         1},
        {"a last line's lone CR is its own, as in an argument",
         {"-"},
         "885\r\nabc\r",
         header + "885\tok\tB\t885.000\t840.000\t500\t20\t8\n" + "abc\\r\tnot-a-number" + no_channel,
         "",
         1},
        {"no lines", {"-"}, "", header, "", 0},
        {"one empty line", {"-"}, "\n", header + "\tempty" + no_channel, "", 1},
        {"lines as JSON without a header",
         {"--json", "--no-header", "-"},
         "890\n",
         R"({"frequency":"890","status":"out-of-range"})"
         "\n",
         "",
         1},
        {"standard input is read only for -",
         {"870.04"},
         "880.02\n",
         header + "870.04\tok\tA\t870.030\t825.030\t1\t18\t16\n",
         "",
         0},
        // Global numbers: each the band plan's row, a range in its order, and a row for each text
        // that holds none.
        {"global numbers",
         {"--global", "1", "666-665", "333 - 334", "0", "667", "5-700", "abc", "1.5", "", "--", "-5"},
         "",
         header + "870.030\tok\tA\t870.030\t825.030\t1\t18\t16\n" +
             "889.980\tok\tB\t889.980\t844.980\t666\t18\t16\n" +
             "889.950\tok\tB\t889.950\t844.950\t665\t17\t16\n" +
             "879.990\tok\tA\t879.990\t834.990\t333\t1\t1\n" +
             "880.020\tok\tB\t880.020\t835.020\t334\t1\t1\n" + "0\tout-of-range" + no_channel +
             "667\tout-of-range" + no_channel + "5-700\tout-of-range" + no_channel + "abc\tnot-a-number" +
             no_channel + "1.5\tnot-a-number" + no_channel + "\tempty" + no_channel + "-5\tnot-a-number" +
             no_channel,
         "",
         1},
        {"global numbers, all ok",
         {"2", "--global"},
         "",
         header + "870.060\tok\tA\t870.060\t825.060\t2\t17\t16\n",
         "",
         0},
        {"global numbers from lines as JSON",
         {"--global", "-", "--json"},
         "500\r\n\n999\n",
         R"({"frequency":"885.000","status":"ok","band":"B","transmit":885.000,"receive":840.000,"global":500,"cell":20,"channel":8})"
         "\n"
         R"({"frequency":"","status":"empty"})"
         "\n"
         R"({"frequency":"999","status":"out-of-range"})"
         "\n",
         "",
         1},
        {"--global alone: no entries", {"--global"}, "", header, "", 0},
        // Usage errors: one line on standard error, nothing on standard output.
        {"unknown long option", {"--x"}, "", "", "tolvenar: unknown option '--x'" + usage, 2},
        {"unknown short option", {"870.04", "-870"}, "", "", "tolvenar: unknown option '-870'" + usage, 2},
        {"a negative global number looks like an option",
         {"--global", "-5"},
         "",
         "",
         "tolvenar: unknown option '-5'" + usage,
         2},
        {"the option cannot reach a terminal",
         {"--\x1b]0;x\x07\xc2\x9b", "-"},
         "",
         "",
         "tolvenar: unknown option '--\\x1b]0;x\\x07\\xc2\\x9b'" + usage,
         2},
        {"- with an entry", {"-", "870.04"}, "", "", "tolvenar: '-' takes no other arguments" + usage, 2},
        {"- after an entry", {"870.04", "-"}, "", "", "tolvenar: '-' takes no other arguments" + usage, 2},
        {"- twice", {"-", "-"}, "", "", "tolvenar: '-' takes no other arguments" + usage, 2},
        {"--plan with an entry",
         {"--plan", "870.04"},
         "",
         "",
         "tolvenar: '--plan' takes no other arguments" + usage,
         2},
        {"--plan with -", {"--plan", "-"}, "", "", "tolvenar: '--plan' takes no other arguments" + usage, 2},
        {"--plan with an entry after --",
         {"--plan", "--", "870.04"},
         "",
         "",
         "tolvenar: '--plan' takes no other arguments" + usage,
         2},
        {"--plan with --global",
         {"--global", "--plan"},
         "",
         "",
         "tolvenar: '--plan' takes no other arguments" + usage,
         2},
        // The version from the build.
        {"version", {"--version"}, "", "tolvenar " TOLVENAR_VERSION "\n", "", 0},
        {"version first", {"--version", "--help"}, "", "tolvenar " TOLVENAR_VERSION "\n", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScriptRun r = run(c.arguments, c.input);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.status, c.status);
    }
}

// The usage text fits 80 columns and names every form, option and status, the range as the
// program behaves and a manual page that can be read before installing.
TEST(ScriptForms, HelpIsTheSameTextEverywhereItIsAsked) {
    const ScriptRun help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.out.rfind("Usage: tolvenar ", 0), 0U) << help.out;
    for (const std::string_view word : {"FREQUENCY...",
                                        " - ",
                                        "< ENTRIES > RESULT",
                                        "--plan",
                                        "666 rows",
                                        "--global N|N-M...",
                                        "--global -",
                                        "--json",
                                        "--no-header",
                                        "--version",
                                        " -h ",
                                        "--help",
                                        "870.03",
                                        "889.995",
                                        "667",
                                        "ok",
                                        "out-of-range",
                                        "not-a-number",
                                        "overflow",
                                        "type-mismatch",
                                        "empty",
                                        "man -l doc/tolvenar.1",
                                        "man tolvenar"})
        EXPECT_NE(help.out.find(word), std::string::npos) << word;
    for (const std::string& line : split(help.out, "\n")) EXPECT_LE(line.size(), 80U) << line;
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"-h"},
                                               {"870.04", "--help"},
                                               {"-", "-h"},
                                               {"--plan", "--help", "--bogus"},
                                               {"--json", "--help"}}) {
        const ScriptRun r = run(arguments);
        EXPECT_EQ(r.out, help.out) << arguments[0];
        EXPECT_EQ(r.status, 0);
    }
}

// The lines of standard input: one UTF-8 byte-order mark at the very start is skipped, as a
// Windows editor writes one, and answer-line options with no entries read the lines as '-' does.
TEST(ScriptForms, StandardInputWithAByteOrderMarkOrOptionsAlone) {
    const std::string mark = "\xEF\xBB\xBF";
    const std::string row_870_04 = "870.04\tok\tA\t870.030\t825.030\t1\t18\t16\n";
    const std::string row_334 = "880.020\tok\tB\t880.020\t835.020\t334\t1\t1\n";
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::string input;
        std::string out;
        int status;
    };
    const Case cases[] = {
        {"a mark at the start", {"-"}, mark + "870.04\n", header + row_870_04, 0},
        // Only at the very start: a second one is the text of its line.
        {"a mark later",
         {"-"},
         mark + "870.04\n" + mark + "\n",
         header + row_870_04 + mark + "\tnot-a-number" + no_channel,
         1},
        {"a mark alone", {"-"}, mark, header, 0},
        {"a mark begun", {"-"}, "\xEF\xBB", header + "\\xef\\xbb\tnot-a-number" + no_channel, 1},
        {"a mark before a global number", {"--global", "-"}, mark + "334\r\n", header + row_334, 0},
        {"a mark in JSON",
         {"--json", "-"},
         mark + "890",
         "{\"frequency\":\"890\",\"status\":\"out-of-range\"}\n",
         1},
        {"--json alone", {"--json"}, "890\n", "{\"frequency\":\"890\",\"status\":\"out-of-range\"}\n", 1},
        {"--no-header alone", {"--no-header"}, mark + "870.04\n", row_870_04, 0},
        {"--global alone", {"--global"}, "334\n", header + row_334, 0},
        {"options and -- alone", {"--no-header", "--global", "--"}, "334", row_334, 0},
        {"no line at all", {"--no-header"}, "", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScriptRun r = run(c.arguments, c.input);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, c.status);
    }
    // The batch keeps the mark's bytes: they are the first entry's, which is refused.
    const ScriptRun batch = run({}, mark + "870.04\n\n\n");
    EXPECT_NE(batch.out.find(mark + "870.04\r\nInvalid Data"), std::string::npos) << batch.out;
}

// Output that cannot be written: a full device is a failure told on standard error; a reader that
// has gone ends the run quietly.
TEST(ScriptForms, WriteFailures) {
    std::string many;
    for (int i = 0; i < 20000; ++i) many += "870.04\n";
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {"--version"}, {"--help"}, {"--plan"}, {"-"}, {"--json", "-"}}) {
        SCOPED_TRACE(arguments[0]);
        const ScriptRun full = run(arguments, many, Output::full_device);
        EXPECT_EQ(full.err, "tolvenar: standard output: No space left on device\n");
        EXPECT_EQ(full.status, 1);
        const ScriptRun gone = run(arguments, many, Output::pipe_no_reader);
        EXPECT_EQ(gone.err, "");
        EXPECT_EQ(gone.status, 0);
    }
}

// A line longer than the reading buffer is still one entry, written back whole and escaped, also
// where a character of several bytes or a CR LF stands across the buffer's end; the conversion
// sees what a typed line holds, and only blanks may follow it.
TEST(ScriptForms, ALongLineIsOneEntry) {
    const std::string blanks(200000, ' ');
    const std::string line = "870.04" + blanks;
    const ScriptRun r = run({"-"}, line + "\r\n880.02\n");
    EXPECT_EQ(
        r.out,
        header + line + "\tok\tA\t870.030\t825.030\t1\t18\t16\n880.02\tok\tB\t880.020\t835.020\t334\t1\t1\n");
    EXPECT_EQ(r.status, 0);
    const ScriptRun letters = run({"-"}, std::string(150000, 'x') + "\n870.04");
    EXPECT_EQ(letters.out, header + std::string(150000, 'x') + "\tnot-a-number" + no_channel +
                               "870.04\tok\tA\t870.030\t825.030\t1\t18\t16\n");
    EXPECT_EQ(letters.status, 1);
    for (std::size_t shift = 0; shift < 4; ++shift) {
        std::string text = "870.04" + std::string(shift, ' ');
        std::string shown = text;
        for (int i = 0; i < 30000; ++i) {
            text += "\xe2\x82\xac\x1b";  // the euro sign, and ESC
            shown += "\xe2\x82\xac\\x1b";
        }
        SCOPED_TRACE(shift);
        EXPECT_EQ(run({"-"}, text + "\r\n").out, header + shown + "\tnot-a-number" + no_channel);
        EXPECT_EQ(run({"-"}, text).out, header + shown + "\tnot-a-number" + no_channel);
    }
    // Beyond the 255 characters a typed line holds, the number may not go on.
    const std::string filled = "870.04" + std::string(249, '0');
    EXPECT_EQ(
        run({"-"}, filled + "\n" + filled + "0\n").out,
        header + filled + "\tok\tA\t870.030\t825.030\t1\t18\t16\n" + filled + "0\tnot-a-number" + no_channel);
    EXPECT_EQ(run({filled + "0", "870.04" + blanks.substr(100000)}).out,
              header + filled + "0\tnot-a-number" + no_channel + "870.04" + blanks.substr(100000) +
                  "\tok\tA\t870.030\t825.030\t1\t18\t16\n");
}

// What the redirected screen shows after each of the entries: the six values without their
// leading blanks, tab-separated, or "" for an entry it refuses.
std::vector<std::string> shown_on_screen(const std::vector<std::string>& entries,
                                         const std::vector<bool>& refused) {
    // The screen's input: each entry, and after a refused one the line its wait reads.
    std::string screen_input;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        screen_input += entries[i] + "\n";
        if (refused[i]) screen_input += "\n";
    }
    screen_input += "\n";
    const ScriptRun screen = run({}, screen_input);
    EXPECT_EQ(screen.status, 0);
    const std::vector<std::string> screens = split(screen.out, "Non-Wireline Cellular Telephone\r\n");
    // Before the first screen nothing; then a screen before each entry and one at the end.
    EXPECT_EQ(screens.size(), entries.size() + 2);
    std::vector<std::string> shown(entries.size());
    if (screens.size() != entries.size() + 2) return shown;
    const std::string_view labels[] = {
        "     Cellular Band: ", "Transmit Frequency: ",  " Receive Frequency: ",
        "     Global Number: ", "       Cell Number:  ", "    Channel Number:  "};
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::vector<std::string> before = split(screens[i + 1], "\r\n");
        // The banner's first row is the separator: row r of the screen is part r - 2.
        EXPECT_GE(before.size(), 13U) << entries[i];
        if (before.size() < 13) return shown;
        EXPECT_EQ(before[11], "Transmit Frequency: " + entries[i]);
        const bool refused_on_screen = before[12] == "Invalid Data. Press <ENTER>";
        EXPECT_EQ(refused_on_screen, refused[i]) << entries[i];
        if (refused_on_screen) continue;
        const std::vector<std::string> after = split(screens[i + 2], "\r\n");
        for (std::size_t row = 0; row < 6; ++row) {
            const std::string& shown_row = after[4 + row];
            EXPECT_EQ(shown_row.rfind(labels[row], 0), 0U) << shown_row;
            if (row > 0) shown[i] += '\t';
            shown[i] += without_leading_blanks(std::string_view(shown_row).substr(labels[row].size()));
        }
    }
    return shown;
}

// The fields of an answer line against the screen: every single from just below the lowest
// accepted one to just above the highest, each typed as nine digits that give it back, gives on the
// answer line what the redirected screen shows after it, and is out of range for both or neither.
// Texts that the screen reads in part, the answer lines refuse.
TEST(ScriptForms, AnswerLinesShowWhatTheScreenShows) {
    std::vector<std::string> entries;
    // Positive singles are in the order of their bits.
    const std::uint32_t low = std::bit_cast<std::uint32_t>(870.03F) - 2;
    const std::uint32_t high = std::bit_cast<std::uint32_t>(890.0F) + 2;
    for (std::uint32_t bits = low; bits <= high; ++bits) {
        char text[32];
        std::snprintf(text, sizeof text, "%.9g", static_cast<double>(std::bit_cast<float>(bits)));
        entries.emplace_back(text);
    }
    // Halfway between neighbouring singles: the store's rounding, ties to even, decides.
    entries.emplace_back("870.029998779296875");
    entries.emplace_back("870.0299987792968");
    entries.emplace_back("889.9950256347656");
    // Whole numbers in the other forms the conversion reads.
    for (const char* text :
         {"8.85E2", "88500D-2", " 885 ", "&H375", "&O1565", "885%", "885&", "885#", "885!"})
        entries.emplace_back(text);
    std::string lines;
    for (const std::string& e : entries) lines += e + "\n";
    const ScriptRun answers = run({"-"}, lines);
    ASSERT_EQ(answers.err, "");
    const std::vector<std::string> answer_lines = split(answers.out, "\n");
    ASSERT_EQ(answer_lines.size(), entries.size() + 2);  // the header, and nothing after the last LF

    std::vector<bool> refused(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        refused[i] = answer_lines[i + 1] == entries[i] + "\tout-of-range" + std::string(6, '\t');
    const std::vector<std::string> shown = shown_on_screen(entries, refused);
    std::size_t accepted = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (refused[i]) continue;
        ++accepted;
        ASSERT_EQ(answer_lines[i + 1], entries[i] + "\tok\t" + shown[i]);
    }
    EXPECT_GT(accepted, 300000U);

    // The screen takes a channel from each of these; the answer lines say the text is no number.
    const std::vector<std::string> partial = {"880,5",  "880.5x",  "880MHz", "880.02.5", "885 x",   "885%x",
                                              "885#!",  "8.85E2x", "&H375x", "&H375 5",  "885-",    "885 +",
                                              "885E+x", "885\x7f", " 8 85 ", "8 80",     "870 .04", "870. 04",
                                              "88 5",   "8.8E 2",  "+ 885",  "885 #"};
    std::string partial_lines;
    for (const std::string& e : partial) partial_lines += e + "\n";
    const ScriptRun partial_answers = run({"-"}, partial_lines);
    const std::vector<std::string> partial_rows = split(partial_answers.out, "\n");
    ASSERT_EQ(partial_rows.size(), partial.size() + 2);
    const std::vector<std::string> partial_shown =
        shown_on_screen(partial, std::vector<bool>(partial.size()));
    for (std::size_t i = 0; i < partial.size(); ++i) {
        SCOPED_TRACE(partial[i]);
        EXPECT_NE(partial_shown[i], "");
        EXPECT_NE(partial_rows[i + 1].find("\tnot-a-number\t"), std::string::npos) << partial_rows[i + 1];
    }
}

// The band plan: its 666 rows after the header against the global numbers, the telling examples,
// and the same rows by global number.
TEST(ScriptForms, PlanHasEveryChannel) {
    const ScriptRun plan = run({"--plan"});
    ASSERT_EQ(plan.status, 0);
    ASSERT_EQ(plan.err, "");
    const std::vector<std::string> lines = split(plan.out, "\n");
    ASSERT_EQ(lines.size(), 668U);  // the header, 666 rows, and nothing after the last LF
    EXPECT_EQ(lines[0] + "\n", header);
    EXPECT_EQ(lines[667], "");
    std::string transmit_texts;
    for (int g = 1; g <= 666; ++g) {
        // Band A counts down from 333, band B up from 334, each in rows of 21 cells.
        const int k = g <= 333 ? 333 - g : g - 334;
        char expected[96];
        std::snprintf(expected, sizeof expected, "%.3f\tok\t%c\t%.3f\t%.3f\t%d\t%d\t%d", 870.0 + 0.03 * g,
                      g <= 333 ? 'A' : 'B', 870.0 + 0.03 * g, 825.0 + 0.03 * g, g, k % 21 + 1, k / 21 + 1);
        ASSERT_EQ(lines[static_cast<std::size_t>(g)], expected);
        transmit_texts += lines[static_cast<std::size_t>(g)].substr(0, 7) + "\n";
    }
    // Each shown transmit frequency, entered again, gives its own row.
    const ScriptRun again = run({"-"}, transmit_texts);
    EXPECT_EQ(again.out, plan.out);
    EXPECT_EQ(run({"--global", "1-666"}).out, plan.out);
    EXPECT_EQ(run({"--plan", "--no-header"}).out, plan.out.substr(header.size()));

    struct Example {
        int global;
        const char* line;
    };
    const Example examples[] = {
        {1, "870.030\tok\tA\t870.030\t825.030\t1\t18\t16"},
        {2, "870.060\tok\tA\t870.060\t825.060\t2\t17\t16"},
        {167, "875.010\tok\tA\t875.010\t830.010\t167\t20\t8"},
        {312, "879.360\tok\tA\t879.360\t834.360\t312\t1\t2"},
        {313, "879.390\tok\tA\t879.390\t834.390\t313\t21\t1"},
        {333, "879.990\tok\tA\t879.990\t834.990\t333\t1\t1"},
        {334, "880.020\tok\tB\t880.020\t835.020\t334\t1\t1"},
        {335, "880.050\tok\tB\t880.050\t835.050\t335\t2\t1"},
        {500, "885.000\tok\tB\t885.000\t840.000\t500\t20\t8"},
        {666, "889.980\tok\tB\t889.980\t844.980\t666\t18\t16"},
    };
    for (const Example& e : examples) {
        EXPECT_EQ(lines[static_cast<std::size_t>(e.global)], e.line);
        EXPECT_EQ(run({"--global", "--no-header", std::to_string(e.global)}).out, std::string(e.line) + "\n");
    }
}

}  // namespace
