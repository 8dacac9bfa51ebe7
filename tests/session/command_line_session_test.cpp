// The command line of the real binary: --help and --version answer without
// touching standard input, other arguments are noted on standard error and
// the engine plays on.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "session/session_support.h"
#include "support/engine_process.h"

namespace {

// The process id keeps test processes running side by side apart, and the tag separates the uses
// within one process.
std::string error_path(const char* tag) {
    return ::testing::TempDir() + "varn_stderr_" + tag + "_" + std::to_string(getpid());
}

// A file that cannot be opened gives an empty string, just like an empty file.
std::string file_text(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The engine's own name, as "uci" reports it.
std::string id_name() {
    // Asks a separate engine process started without arguments, and returns an empty string if
    // "uciok" does not arrive in time. The prefix "id name " is 8 characters long, so substr(8)
    // leaves the bare name.
    EngineProcess e;
    e.send("uci");
    auto lines = e.read_until("uciok", 10000);
    if (!lines) return "";
    for (const auto& l : *lines)
        if (begins(l, "id name ")) return l.substr(8);
    return "";
}

TEST(CommandLineSession, HelpAndVersionAnswerWithoutReadingInput) {
    const std::string name = id_name();
    // Fatal on purpose: with an empty name the prefix test further down would match every line.
    ASSERT_EQ(name, "Varn II beta2 x64");
    struct Case {
        const char* argument;
        std::vector<std::string> must_mention;
    };
    const Case cases[] = {
        {"--version", {"Usage", "bench", "--help", "--version"}},
        {"--help", {"Usage", "bench [N]", "--help", "--version"}},
    };
    for (const Case& c : cases) {
        const std::string err = error_path("text");
        // The last argument names the file that collects the engine's standard error, which is
        // read back below.
        EngineProcess e({c.argument}, nullptr, 0, err.c_str());
        // Standard input stays open: an engine that waited for a command
        // would never end by itself.
        const std::vector<std::string> lines = e.drain(5000);
        EXPECT_EQ(e.wait_exit(2000), 0) << c.argument;
        ASSERT_FALSE(lines.empty()) << c.argument;
        // rfind with position 0 can match only at the start, so this checks that the first line
        // begins with the name.
        EXPECT_EQ(lines[0].rfind(name, 0), 0u) << c.argument << ": " << lines[0];
        EXPECT_LE(lines.size(), 12u) << c.argument << ": keep it short";
        // Joined into one text, so a required word may stand on any line of the answer.
        std::string all;
        for (const auto& l : lines) all += l + "\n";
        for (const auto& word : c.must_mention) EXPECT_NE(all.find(word), std::string::npos) << c.argument << " lacks " << word;
        // The protocol's closing word would mean the engine had gone into a UCI session instead of
        // just answering.
        EXPECT_EQ(all.find("uciok"), std::string::npos);
        EXPECT_EQ(file_text(err), "") << c.argument;
        // Both cases use the same path, so the file is removed before the next engine starts.
        unlink(err.c_str());
    }
}

TEST(CommandLineSession, OtherArgumentsAreNotedOnceAndIgnored) {
    {
        const std::string err = error_path("uci");
        EngineProcess e({"--frobnicate", "-x"}, nullptr, 0, err.c_str());
        // The name line arrives before any command is sent, and it is taken off the output here,
        // ahead of the handshake.
        EXPECT_EQ(e.read_line(5000), "Varn II beta2 x64");
        handshake(e);
        e.send("position startpos moves e2e4");
        e.send("go depth 4");
        auto lines = e.read_until("bestmove ", 10000);
        ASSERT_TRUE(lines);
        const auto words = split(lines->back());
        // Guards the index below: words[0] is "bestmove" and words[1] the move itself.
        ASSERT_GE(words.size(), 2u);
        EXPECT_TRUE(is_move_text(words[1])) << lines->back();
        e.send("quit");
        // The note is read only after the engine has ended, when all it wrote is in the file.
        EXPECT_EQ(e.wait_exit(3000), 0);
        const std::string note = file_text(err);
        // One newline for two unknown arguments: they share a single line rather than getting one
        // each.
        EXPECT_EQ(std::count(note.begin(), note.end(), '\n'), 1) << note;
        EXPECT_NE(note.find("--frobnicate"), std::string::npos) << note;
        EXPECT_NE(note.find("-x"), std::string::npos) << note;
        unlink(err.c_str());
    }
    {
        // The bench takes its depth; what follows it is noted.
        const std::string err = error_path("bench");
        EngineProcess e({"bench", "2", "extra"}, nullptr, 0, err.c_str());
        auto lines = e.read_until("Nodes searched: ", 60000);
        ASSERT_TRUE(lines);
        // No "quit" is sent here, as the bench run ends the process by itself.
        EXPECT_EQ(e.wait_exit(5000), 0);
        const std::string note = file_text(err);
        EXPECT_EQ(std::count(note.begin(), note.end(), '\n'), 1) << note;
        EXPECT_NE(note.find("extra"), std::string::npos) << note;
        // The quotes matter: only an argument reported as '2' counts, not a digit 2 elsewhere in
        // the note.
        EXPECT_EQ(note.find("'2'"), std::string::npos) << note;
        unlink(err.c_str());
    }
}

}  // namespace
