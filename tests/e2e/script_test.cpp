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

const std::string header = "frequency\tband\ttransmit\treceive\tglobal\tcell\tchannel\n";

// Every form, failure and exit status, byte for byte.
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
        // Arguments: the entry as given, then the fields without their leading blanks.
        {"one entry", {"870.04"}, "", header + "870.04\tA\t870.030\t825.030\t1\t18\t16\n", "", 0},
        {"entries in turn",
         {"870.045", "870.0451", "879.39", "880.02", "885", "889.995"},
         "",
         header + "870.045\tA\t870.030\t825.030\t1\t18\t16\n" + "870.0451\tA\t870.060\t825.060\t2\t17\t16\n" +
             "879.39\tA\t879.390\t834.390\t313\t21\t1\n" + "880.02\tB\t880.020\t835.020\t334\t1\t1\n" +
             "885\tB\t885.000\t840.000\t500\t20\t8\n" + "889.995\tB\t889.980\t844.980\t666\t18\t16\n",
         "",
         0},
        {"refused and failed entries; the run goes on",
         {"abc", "890", "870.0299", "1E39", "1D400", "12.5%", "&H1FFFFFFFF&", " 870.03", "870.029999",
          "3.4028235677973366E38", "3.4028235677973362E38"},
         "",
         header + "abc\tinvalid\n890\tinvalid\n870.0299\tinvalid\n1E39\tOverflow\n1D400\tOverflow\n" +
             "12.5%\tType mismatch\n&H1FFFFFFFF&\tType mismatch\n" +
             " 870.03\tA\t870.030\t825.030\t1\t18\t16\n" + "870.029999\tA\t870.030\t825.030\t1\t18\t16\n" +
             "3.4028235677973366E38\tOverflow\n3.4028235677973362E38\tinvalid\n",
         "",
         1},
        {"an empty argument keeps its place",
         {"870.04", "", "880.02"},
         "",
         header + "870.04\tA\t870.030\t825.030\t1\t18\t16\n\n880.02\tB\t880.020\t835.020\t334\t1\t1\n",
         "",
         0},
        {"-- ends the options",
         {"--", "-870", "--plan", "-"},
         "",
         header + "-870\tinvalid\n--plan\tinvalid\n-\tinvalid\n",
         "",
         1},
        {"-- alone: no entries", {"--"}, "", header, "", 0},
        // Lines of standard input: LF and CR LF, a last line without its end, empty lines.
        {"lines",
         {"-"},
         "870.04\n880.02\r\n\nabc\r\n\r\n889.98",
         header + "870.04\tA\t870.030\t825.030\t1\t18\t16\n" +
             "880.02\tB\t880.020\t835.020\t334\t1\t1\n\nabc\tinvalid\n\n889.98\tB\t889.980\t844."
             "980\t666\t18\t16\n",
         "",
         1},
        {"no lines", {"-"}, "", header, "", 0},
        {"one empty line", {"-"}, "\n", header + "\n", "", 0},
        {"standard input is read only for -",
         {"870.04"},
         "880.02\n",
         header + "870.04\tA\t870.030\t825.030\t1\t18\t16\n",
         "",
         0},
        // Usage errors: one line on standard error, nothing on standard output.
        {"unknown long option", {"--x"}, "", "", "tolvenar: unknown option '--x'" + usage, 2},
        {"unknown short option", {"870.04", "-870"}, "", "", "tolvenar: unknown option '-870'" + usage, 2},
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

TEST(ScriptForms, HelpIsTheSameTextEverywhereItIsAsked) {
    const ScriptRun help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.out.rfind("Usage: tolvenar ", 0), 0U) << help.out;
    for (const std::string_view form : {"FREQUENCY...", " - ", "--plan", "--version", "man tolvenar"})
        EXPECT_NE(help.out.find(form), std::string::npos) << form;
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {"-h"}, {"870.04", "--help"}, {"-", "-h"}, {"--plan", "--help", "--bogus"}}) {
        const ScriptRun r = run(arguments);
        EXPECT_EQ(r.out, help.out) << arguments[0];
        EXPECT_EQ(r.status, 0);
    }
}

// Output that cannot be written: a full device is a failure told on standard error; a reader that
// has gone ends the run quietly.
TEST(ScriptForms, WriteFailures) {
    std::string many;
    for (int i = 0; i < 20000; ++i) many += "870.04\n";
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"--version"}, {"--plan"}, {"-"}}) {
        SCOPED_TRACE(arguments[0]);
        const ScriptRun full = run(arguments, many, Output::full_device);
        EXPECT_EQ(full.err, "tolvenar: standard output: No space left on device\n");
        EXPECT_EQ(full.status, 1);
        const ScriptRun gone = run(arguments, many, Output::pipe_no_reader);
        EXPECT_EQ(gone.err, "");
        EXPECT_EQ(gone.status, 0);
    }
}

// A line longer than the reading buffer is still one entry, written back whole.
TEST(ScriptForms, ALongLineIsOneEntry) {
    const std::string blanks(200000, ' ');
    const std::string line = "870.04" + blanks;
    const ScriptRun r = run({"-"}, line + "\r\n880.02\n");
    EXPECT_EQ(r.out,
              header + line + "\tA\t870.030\t825.030\t1\t18\t16\n880.02\tB\t880.020\t835.020\t334\t1\t1\n");
    EXPECT_EQ(r.status, 0);
    const ScriptRun letters = run({"-"}, std::string(150000, 'x') + "\n870.04");
    EXPECT_EQ(letters.out,
              header + std::string(150000, 'x') + "\tinvalid\n870.04\tA\t870.030\t825.030\t1\t18\t16\n");
    EXPECT_EQ(letters.status, 1);
}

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

// The fields of an answer line against the screen: every single from just below the lowest
// accepted one to just above the highest, each typed as nine digits that give it back, gives on the
// answer line what the redirected screen shows after it, and is refused by both or by neither.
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
    std::string lines;
    for (const std::string& e : entries) lines += e + "\n";
    const ScriptRun answers = run({"-"}, lines);
    ASSERT_EQ(answers.err, "");
    const std::vector<std::string> answer_lines = split(answers.out, "\n");
    ASSERT_EQ(answer_lines.size(), entries.size() + 2);  // the header, and nothing after the last LF

    // The screen's input: each entry, and after a refused one the line its wait reads.
    std::string screen_input;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        screen_input += entries[i] + "\n";
        if (answer_lines[i + 1] == entries[i] + "\tinvalid") screen_input += "\n";
    }
    screen_input += "\n";
    const ScriptRun screen = run({}, screen_input);
    ASSERT_EQ(screen.status, 0);
    const std::vector<std::string> screens = split(screen.out, "Non-Wireline Cellular Telephone\r\n");
    // Before the first screen nothing; then a screen before each entry and one at the end.
    ASSERT_EQ(screens.size(), entries.size() + 2);
    const std::string_view labels[] = {
        "     Cellular Band: ", "Transmit Frequency: ",  " Receive Frequency: ",
        "     Global Number: ", "       Cell Number:  ", "    Channel Number:  "};
    std::size_t accepted = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string& entry = entries[i];
        const std::string& answer = answer_lines[i + 1];
        const std::vector<std::string> before = split(screens[i + 1], "\r\n");
        // The banner's first row is the separator: row r of the screen is part r - 2.
        ASSERT_GE(before.size(), 13U) << entry;
        ASSERT_EQ(before[11], "Transmit Frequency: " + entry);
        const bool refused_on_screen = before[12] == "Invalid Data. Press <ENTER>";
        ASSERT_EQ(refused_on_screen, answer == entry + "\tinvalid") << answer;
        if (refused_on_screen) continue;
        ++accepted;
        const std::vector<std::string> after = split(screens[i + 2], "\r\n");
        std::string shown = entry;
        for (std::size_t row = 0; row < 6; ++row) {
            const std::string& shown_row = after[4 + row];
            ASSERT_EQ(shown_row.rfind(labels[row], 0), 0U) << shown_row;
            shown += '\t';
            shown += without_leading_blanks(std::string_view(shown_row).substr(labels[row].size()));
        }
        ASSERT_EQ(answer, shown);
    }
    EXPECT_GT(accepted, 300000U);
}

// The band plan: its 666 lines against the global numbers, and the telling examples of the band plan.
TEST(ScriptForms, PlanHasEveryChannel) {
    const ScriptRun plan = run({"--plan"});
    ASSERT_EQ(plan.status, 0);
    ASSERT_EQ(plan.err, "");
    const std::vector<std::string> lines = split(plan.out, "\n");
    ASSERT_EQ(lines.size(), 668U);
    EXPECT_EQ(lines[0] + "\n", header);
    EXPECT_EQ(lines[667], "");
    std::string transmit_texts;
    for (int g = 1; g <= 666; ++g) {
        // Band A counts down from 333, band B up from 334, each in rows of 21 cells.
        const int k = g <= 333 ? 333 - g : g - 334;
        char expected[96];
        std::snprintf(expected, sizeof expected, "%.3f\t%c\t%.3f\t%.3f\t%d\t%d\t%d", 870.0 + 0.03 * g,
                      g <= 333 ? 'A' : 'B', 870.0 + 0.03 * g, 825.0 + 0.03 * g, g, k % 21 + 1, k / 21 + 1);
        ASSERT_EQ(lines[static_cast<std::size_t>(g)], expected);
        transmit_texts += lines[static_cast<std::size_t>(g)].substr(0, 7) + "\n";
    }
    // Each shown transmit frequency, entered again, gives its own line.
    const ScriptRun again = run({"-"}, transmit_texts);
    EXPECT_EQ(again.out, plan.out);

    struct Example {
        int global;
        const char* line;
    };
    const Example examples[] = {
        {1, "870.030\tA\t870.030\t825.030\t1\t18\t16"},    {2, "870.060\tA\t870.060\t825.060\t2\t17\t16"},
        {167, "875.010\tA\t875.010\t830.010\t167\t20\t8"}, {312, "879.360\tA\t879.360\t834.360\t312\t1\t2"},
        {313, "879.390\tA\t879.390\t834.390\t313\t21\t1"}, {333, "879.990\tA\t879.990\t834.990\t333\t1\t1"},
        {334, "880.020\tB\t880.020\t835.020\t334\t1\t1"},  {335, "880.050\tB\t880.050\t835.050\t335\t2\t1"},
        {500, "885.000\tB\t885.000\t840.000\t500\t20\t8"}, {666, "889.980\tB\t889.980\t844.980\t666\t18\t16"},
    };
    for (const Example& e : examples) EXPECT_EQ(lines[static_cast<std::size_t>(e.global)], e.line);
}

}  // namespace
