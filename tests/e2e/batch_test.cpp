// The built program run as a batch tool: standard input from a file, standard output to a file,
// in a session of its own with no controlling terminal.
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <spawn.h>
#include <sstream>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

extern char** environ;

namespace {

struct BatchRun {
    int status = -1;       ///< exit status, or -1 when the run did not end normally
    bool in_time = false;  ///< ended within the time allowed
    std::string output;
};

// The command that runs the program: the built one, or the words of TOLVENAR_LAUNCHER, which
// names another build and what runs it (the Windows program under wine, say).
std::vector<std::string> program_command() {
    std::vector<std::string> words;
    const char* launcher = std::getenv("TOLVENAR_LAUNCHER");
    std::istringstream in(launcher != nullptr ? launcher : "");
    for (std::string word; in >> word;) words.push_back(word);
    if (words.empty()) words.emplace_back(TOLVENAR_BINARY);
    return words;
}

// A launched program is given ten times the time: wine alone can stall for half a second.
std::chrono::milliseconds time_allowed(std::chrono::milliseconds limit) {
    return std::getenv("TOLVENAR_LAUNCHER") != nullptr ? limit * 10 : limit;
}

std::string temp_path(const char* tag, int worker) {
    return ::testing::TempDir() + "tolvenar_" + tag + "_" + std::to_string(::getpid()) + "_" +
           std::to_string(worker);
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

BatchRun run_batch(const std::string& input, std::chrono::milliseconds limit = std::chrono::seconds(10),
                   int worker = 0) {
    const std::string in_path = temp_path("in", worker);
    const std::string out_path = temp_path("out", worker);
    std::ofstream(in_path, std::ios::binary) << input;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, in_path.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    static const std::vector<std::string> command = program_command();
    std::vector<char*> argv;
    for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    BatchRun run;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0) return run;

    const auto deadline = std::chrono::steady_clock::now() + time_allowed(limit);
    int wstatus = 0;
    for (;;) {
        const pid_t done = ::waitpid(pid, &wstatus, WNOHANG);
        if (done == pid) {
            run.in_time = true;
            break;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &wstatus, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (WIFEXITED(wstatus)) run.status = WEXITSTATUS(wstatus);
    run.output = read_file(out_path);
    std::remove(in_path.c_str());
    std::remove(out_path.c_str());
    return run;
}

// One screen as the program writes it to a file, each line ended by CR LF, then the prompt.
std::string screen(std::string_view band, std::string_view transmit, std::string_view receive,
                   std::string_view global, std::string_view cell, std::string_view channel) {
    std::string s;
    s += "Non-Wireline Cellular Telephone\r\n";
    s += "Network Identification Utility\r\n";
    s += "Empty entry exits.\r\n";
    s += "Marrowdene\r\n";
    s += "\r\n";
    s += "     Cellular Band: " + std::string(band) + "\r\n";
    s += "Transmit Frequency: " + std::string(transmit) + "\r\n";
    s += " Receive Frequency: " + std::string(receive) + "\r\n";
    s += "     Global Number: " + std::string(global) + "\r\n";
    s += "       Cell Number:  " + std::string(cell) + "\r\n";
    s += "    Channel Number:  " + std::string(channel) + "\r\n";
    s += "\r\n";
    s += "Transmit Frequency: ";
    return s;
}

const std::string fresh = screen("", "  0.000", "  0.000", "  0", " 0", " 0");
const std::string channel_1 = screen("A", "870.030", "825.030", "  1", "18", "16");
const std::string channel_500 = screen("B", "885.000", "840.000", "500", "20", " 8");
const std::string refusal = "Invalid Data. Press <ENTER>";

std::string report(std::string_view message, std::string_view address) {
    return "\r\n" + std::string(message) + " in module TOLVENAR at address " + std::string(address) + "\r\n";
}

// The same session with CR LF line ends and with LF alone.
struct Session {
    const char* name;
    std::string input;  ///< lines separated by '\n'
    std::string expected;
};

std::string with_line_ends(const std::string& lines, std::string_view end) {
    std::string s;
    for (char c : lines) {
        if (c == '\n') {
            s += end;
        } else {
            s += c;
        }
    }
    return s;
}

const Session sessions[] = {
    {"one accepted entry", "870.04\n\n", fresh + "870.04\r\n" + channel_1 + "\r\n"},
    {"accepted, invalid, accepted", "870.04\nabc\n\n885\n\n",
     fresh + "870.04\r\n" + channel_1 + "abc\r\n" + refusal + "\r\n" + fresh + "885\r\n" + channel_500 +
         "\r\n"},
    {"upper bound refused", "890\nok\n\n", fresh + "890\r\n" + refusal + "ok\r\n" + fresh + "\r\n"},
    {"empty line at the wait", "1\n\n\n", fresh + "1\r\n" + refusal + "\r\n" + fresh + "\r\n"},
    {"overflow of the store", "1E39\n\n", fresh + "1E39\r\n" + report("Overflow", "0001:0120")},
    {"type mismatch", "870.03%\n\n", fresh + "870.03%\r\n" + report("Type mismatch", "0001:0110")},
    {"input past end of file", "885\n",
     fresh + "885\r\n" + channel_500 + report("Input past end of file", "0002:0210")},
};

TEST(Batch, SessionsAreByteExactWithCrLfAndLfLineEnds) {
    for (const Session& s : sessions) {
        for (std::string_view end : {std::string_view("\r\n"), std::string_view("\n")}) {
            SCOPED_TRACE(std::string(s.name) + (end.size() == 2 ? " (CR LF)" : " (LF)"));
            const BatchRun run = run_batch(with_line_ends(s.input, end));
            EXPECT_TRUE(run.in_time);
            EXPECT_EQ(run.status, 0);
            EXPECT_EQ(run.output, s.expected);
        }
    }
}

// What a run's output may be: screens, each followed by the echoed entry and either the next
// screen, the refusal with the line typed at the wait and a fresh screen, or an end.
// The bells that refused keys sound while a line is read land in the file too; they are left
// out before the output is read.
class OutputGrammar {
   public:
    explicit OutputGrammar(const std::string& output) : out_(without_bells(output)) {}

    /// Empty when the output is well formed, else what is wrong and where.
    std::string check() {
        bool after_refusal = false;
        bool after_entry = false;  // a screen follows an entry that was neither refused nor failed
        for (;;) {
            ScreenValues shown;
            const std::size_t length = match_screen(std::string_view(out_).substr(pos_), shown);
            if (length == 0) return where("a screen");
            const bool is_fresh = out_.compare(pos_, length, fresh) == 0;
            if (after_refusal && !is_fresh) return where("the fresh screen after a refusal");
            if (after_entry && is_fresh) return where("the result screen of an accepted entry");
            if (!is_fresh && !consistent(shown)) return where("a consistent result screen");
            pos_ += length;

            std::size_t line_length = 0;
            const AfterLine entry = take_line(line_length);
            if (entry != AfterLine::line_end)
                return entry == AfterLine::ended ? std::string() : where("a line end");
            if (line_length == 0)
                return pos_ == out_.size() ? std::string() : where("the end after an empty entry");
            if (rest_is_report("Type mismatch", "0001:0110")) return {};
            if (out_.compare(pos_, overflow_report_start.size(), overflow_report_start) == 0) {
                // Where the overflow is raised follows from the entry's value: beyond the doubles
                // the conversion fails, else the store as a single.
                const double magnitude = magnitude_of_entry(out_.substr(pos_ - 2 - line_length, line_length));
                if (std::isinf(magnitude) && rest_is_report("Overflow", "0001:0110")) return {};
                if (!std::isinf(magnitude) && magnitude >= single_overflow_threshold &&
                    rest_is_report("Overflow", "0001:0120")) {
                    return {};
                }
                return where("the overflow report of the entry's value");
            }
            after_refusal = out_.compare(pos_, refusal.size(), refusal) == 0;
            after_entry = !after_refusal;
            if (after_refusal) {
                pos_ += refusal.size();
                const AfterLine wait = take_line(line_length);
                if (wait != AfterLine::line_end) {
                    return wait == AfterLine::ended ? std::string() : where("a line end after the refusal");
                }
            }
        }
    }

   private:
    static constexpr std::string_view overflow_report_start = "\r\nOverflow in module";
    // Doubles from here on overflow when they are stored as singles.
    static constexpr double single_overflow_threshold = 3.4028235677973366E38;

    // The magnitude of the decimal number a typed line starts with, by the entry syntax: blanks
    // anywhere inside it, a sign, digits with one point, an exponent after E or D that stops at
    // 32767; digits past the 18th dropped, as the conversion drops them. Infinity for a number
    // beyond the doubles; 0 for a hexadecimal or octal number, which never comes near either.
    static double magnitude_of_entry(std::string_view line) {
        std::size_t i = 0;
        const auto next = [&line, &i] {
            while (i < line.size() &&
                   (line[i] == ' ' || line[i] == '\t' || line[i] == '\n' || line[i] == '\r'))
                ++i;
            return i < line.size() ? line[i] : '\0';
        };
        if (next() == '&') return 0;
        if (next() == '+' || next() == '-') ++i;
        std::string digits;
        long long point_at = 0;  // digits from the first significant one to the point
        bool point = false;
        for (char c = next(); (c >= '0' && c <= '9') || (c == '.' && !point); c = next()) {
            ++i;
            if (c == '.') {
                point = true;
            } else if (c == '0' && digits.empty()) {
                if (point) --point_at;
            } else {
                if (!point) ++point_at;
                if (digits.size() < 18) digits += c;
            }
        }
        long long exponent = 0;
        if (const char e = next(); e == 'E' || e == 'e' || e == 'D' || e == 'd') {
            ++i;
            const bool negative = next() == '-';
            if (next() == '+' || next() == '-') ++i;
            for (char c = next(); c >= '0' && c <= '9'; c = next()) {
                ++i;
                exponent = std::min(exponent * 10 + (c - '0'), 32767LL);
            }
            if (negative) exponent = -exponent;
        }
        if (digits.empty()) return 0;
        const std::string number = "0." + digits + "e" + std::to_string(point_at + exponent);
        return std::strtod(number.c_str(), nullptr);
    }

    struct ScreenValues {
        std::string_view band, transmit, receive, global, cell, channel;
    };

    // The value after `label` on the line at `at`, if it has the form `shape` ('#' a digit or a
    // blank, '9' a digit, anything else itself); `at` moves past the line end.
    static bool labelled(std::string_view out, std::size_t& at, std::string_view label,
                         std::string_view shape, std::string_view& value) {
        if (out.substr(at, label.size()) != label) return false;
        const std::size_t start = at + label.size();
        const std::size_t end = out.find("\r\n", start);
        if (end == std::string_view::npos) return false;
        value = out.substr(start, end - start);
        if (value.size() != shape.size()) return false;
        for (std::size_t i = 0; i < shape.size(); ++i) {
            const char c = value[i];
            const bool digit = c >= '0' && c <= '9';
            if (shape[i] == '#' ? !(digit || c == ' ') : shape[i] == '9' ? !digit : c != shape[i])
                return false;
        }
        at = end + 2;
        return true;
    }

    // The length of the screen that starts `out`, prompt included, or 0.
    static std::size_t match_screen(std::string_view out, ScreenValues& v) {
        constexpr std::string_view banner =
            "Non-Wireline Cellular Telephone\r\nNetwork Identification Utility\r\n"
            "Empty entry exits.\r\nMarrowdene\r\n\r\n";
        constexpr std::string_view tail = "\r\nTransmit Frequency: ";
        if (!out.starts_with(banner)) return 0;
        std::size_t at = banner.size();
        const std::string_view band_label = "     Cellular Band: ";
        if (out.substr(at, band_label.size()) != band_label) return 0;
        const std::size_t band_end = out.find("\r\n", at + band_label.size());
        if (band_end == std::string_view::npos) return 0;
        v.band = out.substr(at + band_label.size(), band_end - at - band_label.size());
        if (v.band != "" && v.band != "A" && v.band != "B") return 0;
        at = band_end + 2;
        if (!labelled(out, at, "Transmit Frequency: ", "###.999", v.transmit) ||
            !labelled(out, at, " Receive Frequency: ", "###.999", v.receive) ||
            !labelled(out, at, "     Global Number: ", "###", v.global) ||
            !labelled(out, at, "       Cell Number:  ", "##", v.cell) ||
            !labelled(out, at, "    Channel Number:  ", "##", v.channel) ||
            out.substr(at, tail.size()) != tail) {
            return 0;
        }
        return at + tail.size();
    }

    static int number(std::string_view text) { return std::stoi(std::string(text)); }

    // The shown numbers agree with each other as the band plan has them.
    static bool consistent(const ScreenValues& v) {
        const int global = number(v.global);
        const int k = global <= 333 ? 333 - global : global - 334;
        const double transmit = std::stod(std::string(v.transmit));
        const double receive = std::stod(std::string(v.receive));
        return global >= 1 && global <= 666 && v.band == (global <= 333 ? "A" : "B") &&
               number(v.cell) == k % 21 + 1 && number(v.channel) == k / 21 + 1 &&
               std::abs(transmit - (870.0 + 0.03 * global)) < 0.0006 &&
               std::abs(transmit - receive - 45.0) < 0.0006;
    }

    enum class AfterLine { ended, line_end, malformed };

    // At a typed line: the output ends there (break, end of input), or the line is ended by CR LF
    // after `line_length` characters and is taken with its line end, or neither.
    AfterLine take_line(std::size_t& line_length) {
        const std::size_t end = out_.find("\r\n", pos_);
        const std::size_t stop = end == std::string::npos ? out_.size() : end;
        const std::string_view line(out_.data() + pos_, stop - pos_);
        line_length = line.size();
        if (end == std::string::npos)
            return line.ends_with("*Break*") ? AfterLine::ended : AfterLine::malformed;
        const std::size_t saved = pos_;
        pos_ = end;
        if (rest_is_report("Input past end of file", "0002:0210")) return AfterLine::ended;
        pos_ = saved + line_length + 2;
        return AfterLine::line_end;
    }

    bool rest_is_report(std::string_view message, std::string_view address) const {
        return out_.compare(pos_, std::string::npos, report(message, address)) == 0;
    }

    std::string where(const char* expected) const {
        return std::string("expected ") + expected + " at byte " + std::to_string(pos_) + ": " +
               out_.substr(pos_, 80);
    }

    static std::string without_bells(std::string s) {
        std::erase(s, '\a');
        return s;
    }

    const std::string out_;
    std::size_t pos_ = 0;
};

TEST(Batch, TheGrammarRecognisesTheExactSessions) {
    for (const Session& s : sessions) EXPECT_EQ(OutputGrammar(s.expected).check(), "") << s.name;
    EXPECT_NE(OutputGrammar(fresh + "870.04\r\n" + fresh + "\r\n").check(), "");
    EXPECT_NE(OutputGrammar(fresh + "abc\r\n" + refusal + "\r\n" + channel_1 + "\r\n").check(), "");
    // An overflow report from the place the entry's value does not call for.
    EXPECT_NE(OutputGrammar(fresh + "1E39\r\n" + report("Overflow", "0001:0110")).check(), "");
    EXPECT_NE(OutputGrammar(fresh + "1 e 3 09\r\n" + report("Overflow", "0001:0120")).check(), "");
    EXPECT_NE(OutputGrammar(fresh + "3.4028235677973362E38\r\n" + report("Overflow", "0001:0120")).check(),
              "");
    EXPECT_EQ(OutputGrammar(fresh + "1 e 3 09\r\n" + report("Overflow", "0001:0110")).check(), "");
    EXPECT_EQ(
        OutputGrammar(fresh + "-.0034028235677973366D+41\r\n" + report("Overflow", "0001:0120")).check(), "");
}

// Random input of every kind: raw bytes, lines of number-like text and garbage, with CR LF, LF or
// no line ends. Every run ends in time with status 0 and well-formed output.
TEST(Batch, RandomInputNeverHurts) {
    constexpr int workers = 4;
    constexpr int runs_per_worker = 750;
    const unsigned seed = 20261222;
    std::vector<std::string> failures(workers);
    // How the runs ended, so that the input is seen to reach every end.
    std::array<std::atomic<int>, 8> ends{};
    const std::array<std::string_view, 8> end_marks = {"Overflow in module TOLVENAR at address 0001:0110",
                                                       "Overflow in module TOLVENAR at address 0001:0120",
                                                       "Type mismatch in",
                                                       "Input past end of file in",
                                                       "*Break*",
                                                       "Invalid Data",
                                                       "Cellular Band: A",
                                                       "Cellular Band: B"};
    std::vector<std::thread> threads;
    for (int w = 0; w < workers; ++w) {
        threads.emplace_back([w, &failures, &ends, &end_marks] {
            std::mt19937 engine(seed + static_cast<unsigned>(w));
            auto random = [&engine](unsigned below) { return static_cast<unsigned>(engine() % below); };
            const std::string alphabet("0123456789.+-eEdD&hHoO%!# \t\x08\x1b\x03\x00\xfe\x7f", 33);
            for (int i = 0; i < runs_per_worker && failures[static_cast<std::size_t>(w)].empty(); ++i) {
                std::string input;
                const std::size_t length = random(4096);
                const unsigned kind = random(3);
                while (input.size() < length) {
                    const unsigned r = random(100);
                    if (kind == 0 || (r >= 20 && r < 25)) {
                        input += static_cast<char>(random(256));
                    } else if (r < 8) {
                        input += kind == 1 ? "\r\n" : "\n";
                    } else if (r < 20) {
                        input +=
                            std::to_string(870.0 + static_cast<double>(random(2100)) / 100.0).substr(0, 6);
                    } else {
                        input += alphabet[random(static_cast<unsigned>(alphabet.size()))];
                    }
                }
                const BatchRun run = run_batch(input, std::chrono::milliseconds(1000), w);
                for (std::size_t e = 0; e < end_marks.size(); ++e) {
                    if (run.output.find(end_marks[e]) != std::string::npos) ++ends[e];
                }
                std::string why;
                if (!run.in_time)
                    why = "did not end within " +
                          std::to_string(time_allowed(std::chrono::milliseconds(1000)).count()) + " ms";
                else if (run.status != 0)
                    why = "exit status " + std::to_string(run.status);
                else
                    why = OutputGrammar(run.output).check();
                if (!why.empty()) {
                    // Keep the input, so that the failing run can be repeated by hand.
                    const std::string kept = temp_path("failing_input", w);
                    std::ofstream(kept, std::ios::binary) << input;
                    failures[static_cast<std::size_t>(w)] = "worker " + std::to_string(w) + " run " +
                                                            std::to_string(i) + ": " + why +
                                                            " (input kept in " + kept + ")";
                }
            }
        });
    }
    for (std::thread& t : threads) t.join();
    for (const std::string& f : failures) EXPECT_EQ(f, "");
    for (std::size_t e = 0; e < end_marks.size(); ++e) EXPECT_GT(ends[e].load(), 0) << end_marks[e];
}

// ---- Lines past 255 characters -----------------------------------------------------------------

// A line longer than the editor holds keeps only its start: the characters come 16 at a time, the
// batch that would pass 255 is refused with one bell and the rest of the line with it, so the
// first 240 stay; each later whole batch of 16 is refused with a bell too.
TEST(Batch, ALineLongerThan255KeepsItsFirst240Characters) {
    struct Case {
        const char* what;
        std::string line;
        int bells;
        std::string after;  ///< the output after the kept line and its line end
    };
    const std::string blanks(240, ' ');
    const Case cases[] = {
        // Once read as 240 blanks and "870.03", channel 1: the blanks alone are refused.
        {"blanks, nines and 870.03", blanks + std::string(16, '9') + "870.03", 1,
         refusal + "\r\n" + fresh + report("Input past end of file", "0002:0210")},
        {"256 eights", std::string(256, '8'), 1, report("Overflow", "0001:0120")},
        {"260 eights", std::string(260, '8'), 1, report("Overflow", "0001:0120")},
        {"300 eights", std::string(300, '8'), 3, report("Overflow", "0001:0120")},
        {"70,000 eights, past a block of input", std::string(70000, '8'), 4360,
         report("Overflow", "0001:0120")},
    };
    for (const Case& c : cases) {
        for (std::string_view end : {std::string_view("\r\n"), std::string_view("\n")}) {
            SCOPED_TRACE(std::string(c.what) + (end.size() == 2 ? " (CR LF)" : " (LF)"));
            const BatchRun run = run_batch(c.line + std::string(end) + std::string(end));
            EXPECT_TRUE(run.in_time);
            EXPECT_EQ(run.status, 0);
            EXPECT_EQ(run.output, fresh + std::string(static_cast<std::size_t>(c.bells), '\a') +
                                      c.line.substr(0, 240) + "\r\n" + c.after);
        }
    }
}

// ---- Lines taken whole and byte by byte ---------------------------------------------------------

// A line of characters placed as they are is taken from the input block at once; the same line
// after two bytes 18 (Ins: insert mode on, then off again, and the line is unchanged) goes byte by
// byte through the editor. The two runs give the same bytes, over several blocks of input and with a
// line's end falling on the first block's end every way it can: the whole end in the block, CR
// and LF either side of it, the end just after it, the line cut inside. The lines are entries,
// refused text, lines of 254 to 257 characters, a character below 32 entered as itself, and bytes
// from 128 up, in UTF-8 and not.
TEST(Batch, LinesTakenWholeGiveTheBytesOfLinesTakenByteByByte) {
    constexpr std::size_t block = std::size_t{1} << 16;
    const std::string kinds[] = {"870.04",
                                 "885.5",
                                 "   889.98  ",
                                 "abc",
                                 "8 80.1",
                                 "871\001",
                                 std::string("\xc3\xa9") + "880",
                                 "880\xfe\xff",
                                 std::string(248, ' ') + "880.55",
                                 std::string(250, ' ') + "875.5",
                                 std::string(251, ' ') + "875.5",
                                 std::string(257, ' ')};
    const std::string_view line_ends[] = {"\r\n", "\n", "\r"};
    std::mt19937 engine(20270101);
    for (const std::string_view edge_end : line_ends) {
        for (std::size_t shift = 0; shift < 4; ++shift) {
            std::string whole;
            std::string by_byte;
            const auto add = [&](const std::string& line, std::string_view end) {
                whole += line + std::string(end);
                by_byte += "\x12\x12" + line + std::string(end);
            };
            const auto add_some = [&](std::size_t up_to) {
                while (whole.size() < up_to) {
                    add(kinds[engine() % std::size(kinds)], line_ends[engine() % std::size(line_ends)]);
                }
            };
            // The shift moves every later byte on.
            add(std::string(shift, ' ') + "870.04", "\r\n");
            add_some(block - 400);
            // With no shift, the end of this line is the first block's last bytes.
            const std::string edge_line = "870.04" + std::string(edge_end);
            add(std::string(block - (whole.size() - shift) - edge_line.size(), ' ') + "870.04", edge_end);
            ASSERT_EQ(whole.substr(block - edge_line.size() + shift, edge_line.size()), edge_line);
            add_some(3 * block);
            add("889.98", "\r\n");
            add("", "\r\n");
            SCOPED_TRACE("line end of " + std::to_string(edge_end.size()) + " bytes, first " +
                         std::to_string(static_cast<int>(edge_end[0])) + ", moved on by " +
                         std::to_string(shift));
            const BatchRun taken_whole = run_batch(whole);
            const BatchRun taken_by_byte = run_batch(by_byte);
            EXPECT_TRUE(taken_whole.in_time && taken_by_byte.in_time);
            EXPECT_EQ(taken_whole.status, 0);
            EXPECT_EQ(taken_by_byte.status, 0);
            // The run went through to the last entry.
            EXPECT_NE(taken_whole.output.find("889.98\r\n", taken_whole.output.size() - 1000),
                      std::string::npos);
            const auto at = std::mismatch(taken_whole.output.begin(), taken_whole.output.end(),
                                          taken_by_byte.output.begin(), taken_by_byte.output.end())
                                .first;
            EXPECT_TRUE(taken_whole.output == taken_by_byte.output)
                << "first differing byte " << at - taken_whole.output.begin() << " of "
                << taken_whole.output.size() << " and " << taken_by_byte.output.size();
        }
    }
}

}  // namespace
