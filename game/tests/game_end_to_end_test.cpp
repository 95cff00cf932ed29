// Whole games, played by the end-to-end harness (spotwen_e2e) under the
// display the tests run on: set-up menus, turns picking the tripled face by
// its cells, the results, a new set-up and Escape. Checked from its trace,
// its log file, its exit code and its screenshots (kept as artifacts in
// <build>/e2e-artifacts/<scenario>).
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "game/results.h"

extern char** environ;

namespace {

struct Event {
    long frame = 0;
    double ms = 0;
    std::string kind;
    std::string details;
};

struct GameRun {
    int exitCode = -1;
    std::vector<Event> events;
    std::vector<std::string> log;  // ErrorLog.txt lines
    std::string stdoutText;
    std::string shots;

    std::vector<const Event*> All(const std::string& kind) const {
        std::vector<const Event*> out;
        for (const Event& e : events)
            if (e.kind == kind) out.push_back(&e);
        return out;
    }
};

std::vector<std::string> Lines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

GameRun Play(const std::string& scenario) {
    GameRun run;
#ifdef SPOTWEN_E2E_PROGRAM
    const std::string program = SPOTWEN_E2E_PROGRAM;
    const std::string folder = program.substr(0, program.rfind('/')) + "/e2e-artifacts/" + scenario;
    std::system(("rm -rf '" + folder + "' && mkdir -p '" + folder + "/tmp'").c_str());
    const std::string trace = folder + "/trace.txt";
    const std::string out = folder + "/stdout.txt";
    run.shots = folder;

    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "TMPDIR=", 7) != 0 && std::strncmp(*e, "SDL_AUDIODRIVER=", 16) != 0) env.push_back(*e);
    env.push_back("TMPDIR=" + folder + "/tmp");
    env.push_back("SDL_AUDIODRIVER=dummy");
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = {program, scenario, trace, folder};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) return run;
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    waitpid(pid, &status, 0);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);

    for (const std::string& line : Lines(trace)) {
        Event e;
        std::istringstream in(line);
        in >> e.frame >> e.ms >> e.kind;
        std::getline(in, e.details);
        if (!e.details.empty() && e.details[0] == ' ') e.details.erase(0, 1);
        run.events.push_back(e);
    }
    run.log = Lines(folder + "/tmp/ErrorLog.txt");
    for (const std::string& line : Lines(out)) run.stdoutText += line + "\n";
#endif
    return run;
}

bool CanPlay() {
#ifndef SPOTWEN_E2E_PROGRAM
    return false;
#else
    return std::getenv("DISPLAY") != nullptr;
#endif
}

int Count(const std::vector<std::string>& lines, const std::string& text) {
    int n = 0;
    for (const std::string& l : lines) n += l == text;
    return n;
}

bool FileExists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && st.st_size > 0;
}

// Per turn: the frames of its field, its first playing frame, its cheer and
// the frame of the next field (or of the results).
struct Turn {
    long field = 0, start = 0, cheer = 0, end = 0;
    int blips = 0;
    bool crossfade = false;
};

std::vector<Turn> Turns(const GameRun& run) {
    std::vector<Turn> turns;
    for (const Event& e : run.events) {
        if (e.kind == "field") {
            if (!turns.empty()) turns.back().end = e.frame;
            turns.push_back(Turn{e.frame});
        } else if (turns.empty()) {
            continue;
        } else if (e.kind == "turn") {
            turns.back().start = e.frame;
        } else if (e.kind == "sound" && e.details.rfind("0 ", 0) == 0 && turns.back().start) {
            ++turns.back().blips;
        } else if (e.kind == "sound" && e.details.rfind("1 ", 0) == 0) {
            EXPECT_EQ(turns.back().cheer, 0) << "one cheer per pick";
            turns.back().cheer = e.frame;
        } else if (e.kind == "crossfade" && e.details.rfind("back", 0) == 0) {
            turns.back().crossfade = true;
        } else if (e.kind == "results") {
            turns.back().end = e.frame;
            break;
        }
    }
    return turns;
}

// The results texts as drawn: "x,y:text" entries of the results frame.
std::vector<std::string> ResultsFrameTexts(const GameRun& run) {
    bool after = false;
    for (const Event& e : run.events) {
        if (e.kind == "results") after = true;
        if (after && e.kind == "texts" && e.details.find("TIME/PICK:") != std::string::npos) {
            std::vector<std::string> out;
            std::string rest = e.details;
            for (size_t at; (at = rest.find(" | ")) != std::string::npos; rest.erase(0, at + 3))
                out.push_back(rest.substr(0, at));
            out.push_back(rest);
            return out;
        }
    }
    return {};
}

// Checks every turn's frames against the game's timing and answers the
// frames each turn took.
void CheckTurnTiming(const std::vector<Turn>& turns) {
    for (size_t i = 0; i < turns.size(); ++i) {
        const Turn& t = turns[i];
        SCOPED_TRACE("turn " + std::to_string(i + 1));
        EXPECT_EQ(t.blips, 3) << "a blip per press";
        ASSERT_GT(t.cheer, 0) << "the third correct click cheers";
        // 2000 ms after the pick (the turn's own tie at 120 frames), then 120 slide frames.
        EXPECT_GE(t.end - t.cheer, 239);
        EXPECT_LE(t.end - t.cheer, 241);
        // The first turn of a game starts at once; later ones after the slide-in
        // (80 frames), and the crossfade (about 90) when there is one.
        const long before = t.start - t.field;
        if (i == 0) {
            EXPECT_LE(before, 1);
        } else if (!t.crossfade) {
            EXPECT_GE(before, 80);
            EXPECT_LE(before, 81);
        } else {
            EXPECT_GE(before, 80 + 88);
            EXPECT_LE(before, 80 + 93);
        }
    }
}

}  // namespace

TEST(GameEndToEnd, OnePlayerOneRound) {
    if (!CanPlay()) GTEST_SKIP() << "needs the harness and a display";
    const GameRun run = Play("one-player");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.stdoutText, "Init OK\n");

    std::vector<std::string> menus;
    for (const Event* e : run.All("menu")) menus.push_back(e->details.substr(0, e->details.find(" moves")));
    EXPECT_EQ(menus, (std::vector<std::string>{"Players:", "Image", "Difficulty", "Rounds:"}));

    const std::vector<Turn> turns = Turns(run);
    ASSERT_EQ(turns.size(), 1u);
    CheckTurnTiming(turns);
    // The field is the 5 x 3 one; its tripled face is found on three cells.
    const auto fields = run.All("field");
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(fields[0]->details.rfind("0 cells ", 0), 0u);

    // Clicks on alternate frames complete the pick within 6 frames: about 245
    // frames in all, which the results show rounded to a tenth of a second.
    const long frames = turns[0].end - turns[0].field;
    EXPECT_LE(turns[0].cheer - turns[0].field, 6);
    EXPECT_GE(frames, 243);
    EXPECT_LE(frames, 248);
    const auto results = run.All("results");
    ASSERT_EQ(results.size(), 1u);
    const double total = std::stod(results[0]->details.substr(results[0]->details.find(':') + 1));
    EXPECT_NEAR(total, frames * 1000.0 / 60, 1000.0 / 60);
    const std::vector<std::string> texts = ResultsFrameTexts(run);
    const std::string line = "50,52:" + std::string(StrValCStr(ResultText(total, 1)));
    EXPECT_NE(std::find(texts.begin(), texts.end(), "16,0:TIME/PICK:"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), line), texts.end()) << line;

    // One "$" for round 1, at (16, 40).
    bool sawMark = false;
    for (const Event* e : run.All("texts")) {
        if (e->frame < turns[0].start || e->frame >= turns[0].end) continue;
        sawMark = sawMark || e->details.find("16,40:$") != std::string::npos;
        EXPECT_EQ(e->details.find("32,40:$"), std::string::npos);
    }
    EXPECT_TRUE(sawMark);

    // Menu blips (4), one per press (3) and the cheer.
    int blips = 0, cheers = 0;
    for (const Event* e : run.All("sound")) (e->details.rfind("0 ", 0) == 0 ? blips : cheers) += 1;
    EXPECT_EQ(blips, 7);
    EXPECT_EQ(cheers, 1);

    // After the results: the set-up's crossfade and its first menu again.
    bool afterResults = false, setupAgain = false;
    for (const Event& e : run.events) {
        if (e.kind == "results") afterResults = true;
        if (afterResults && e.kind == "crossfade" && e.details == "menu/back.png") setupAgain = true;
    }
    EXPECT_TRUE(setupAgain);
    EXPECT_EQ(run.All("input").size(), 1u) << "Escape in the second set-up ends the program";

    EXPECT_EQ(Count(run.log, "Loadbmp"), 1);
    EXPECT_EQ(Count(run.log, "Shoeboxing"), 1);
    EXPECT_EQ(Count(run.log, "OK?"), 1);
    for (const std::string& l : run.log) EXPECT_EQ(l.rfind("No DX_", 0), std::string::npos) << l;

    for (const char* shot : {"menu", "turn", "results"}) EXPECT_TRUE(FileExists(run.shots + "/" + shot + ".png")) << shot;
}

TEST(GameEndToEnd, TwoPlayersFourRounds) {
    if (!CanPlay()) GTEST_SKIP() << "needs the harness and a display";
    const GameRun run = Play("two-players");
    EXPECT_EQ(run.exitCode, 0);

    const std::vector<Turn> turns = Turns(run);
    ASSERT_EQ(turns.size(), 8u);
    CheckTurnTiming(turns);
    // Player 1 plays Easy (5 x 3), player 2 Normal (9 x 4).
    const auto fields = run.All("field");
    for (size_t i = 0; i < fields.size(); ++i)
        EXPECT_EQ(fields[i]->details.substr(0, 1), i % 2 == 0 ? "0" : "1") << "field " << i;

    // The backdrop changes at the turn into round 4 and within it: turns 7 and 8.
    const auto loads = run.All("loadbmp");
    ASSERT_EQ(loads.size(), 1u);
    const int first = loads[0]->details[4] - '0';
    std::vector<std::string> fades;
    for (const Event* e : run.All("crossfade"))
        if (e->details.rfind("back", 0) == 0) fades.push_back(e->details);
    EXPECT_EQ(fades, (std::vector<std::string>{"back" + std::to_string((first + 1) % 4) + ".png",
                                                "back" + std::to_string((first + 2) % 4) + ".png"}));
    for (size_t i = 0; i < turns.size(); ++i) EXPECT_EQ(turns[i].crossfade, i >= 6) << "turn " << i + 1;

    // Totals are each player's four turns; the faster player is listed first.
    const auto results = run.All("results");
    ASSERT_EQ(results.size(), 1u);
    double totals[2] = {};
    double pictures[2] = {};
    std::sscanf(results[0]->details.c_str(), "rounds 4 p0=%lf:%lf p1=%lf:%lf", &pictures[0], &totals[0], &pictures[1],
                &totals[1]);
    EXPECT_EQ(pictures[0], 0);
    EXPECT_EQ(pictures[1], 2);
    for (int p = 0; p < 2; ++p) {
        long frames = 0;
        for (size_t i = p; i < turns.size(); i += 2) frames += turns[i].end - turns[i].field;
        EXPECT_NEAR(totals[p], frames * 1000.0 / 60, 4 * 1000.0 / 60) << "player " << p;
    }
    const int fastest = totals[1] < totals[0] ? 1 : 0;
    const std::vector<std::string> texts = ResultsFrameTexts(run);
    std::vector<std::string> lines;
    for (const std::string& t : texts)
        if (t.rfind("50,", 0) == 0) lines.push_back(t);
    EXPECT_EQ(lines, (std::vector<std::string>{"50,52:" + std::string(StrValCStr(ResultText(totals[fastest], 4))),
                                                "50,84:" + std::string(StrValCStr(ResultText(totals[1 - fastest], 4)))}));
    EXPECT_EQ(Count(run.log, "Loadbmp"), 1);
    EXPECT_EQ(Count(run.log, "OK?"), 1);
}

TEST(GameEndToEnd, BackdropChangesInRoundsFourAndEight) {
    if (!CanPlay()) GTEST_SKIP() << "needs the harness and a display";
    const GameRun run = Play("eight-rounds");
    EXPECT_EQ(run.exitCode, 0);
    const std::vector<Turn> turns = Turns(run);
    ASSERT_EQ(turns.size(), 8u);
    CheckTurnTiming(turns);
    for (size_t i = 0; i < turns.size(); ++i) EXPECT_EQ(turns[i].crossfade, i == 3 || i == 7) << "turn " << i + 1;
    for (const Event* e : run.All("field")) EXPECT_EQ(e->details.substr(0, 1), "2");
}
