// NetServer's life: options, configuration check, start-up and shut-down, the heartbeat and
// console threads, console words and logging.
#include "MatchServer/Core/NetServer.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>

#include "MatchServer/Core/LogText.h"
#include "MatchServer/Scores/ScoreExchange.h"
#include "MatchServer/Scores/SqlListenerClient.h"
#include "Platform/Clock.h"
#include "Platform/Console.h"
#include "Platform/DirectPlay.h"
#include "Platform/NoCase.h"

namespace {

// Atomic because the sink may be exchanged while other threads are logging; null means that debug
// text goes nowhere.
std::atomic<tServerDebugSink> gDebugSink{nullptr};

// The C runtime's conversion: leading digits, 0 when there are none or no argument at all.
int32_t NumberArg(const char* text) {
    return text ? int32_t(std::atoi(text)) : 0;
}

bool StartsWith(const char* arg, const char* option) {
    // Only the option's own length is compared, so a longer argument such as "-cleanup" also
    // matches "-clean".
    return std::strncmp(arg, option, std::strlen(option)) == 0;
}

// The command words: the first word of the line, without regard to case.
struct sConsoleWord {
    const char* word;
    int32_t command;
};
constexpr sConsoleWord kConsoleWords[] = {
    {"quit", kConsoleQuit}, {"help", kConsoleHelp}, {"?", kConsoleHelp}, {"stats", kConsoleStats}};

constexpr size_t kConsoleLineChars = 511;

}  // namespace

void server_set_debug_sink(tServerDebugSink sink) {
    gDebugSink.store(sink);
}

void server_debug_out(const char* text) {
    // The pointer is loaded once and kept in a local, so a sink set to null between the test and
    // the call cannot lead to a call through null.
    if (tServerDebugSink sink = gDebugSink.load()) sink(text);
}

void server_debug_line(const char* format, ...) {
    char text[kMaxLogLineBytes];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    server_debug_out("999 ");
    server_debug_out(text);
}

NetServer::NetServer(int argc, const char* const* argv)
    : mStats(std::make_unique<cMessageStats>()) {
    // The arguments come first because "-config" sets the path that the check then reads.
    NetServer::ParseParameters(argc, argv);
    NetServer::CheckConfigFile();
}

NetServer::~NetServer() {
    // Threads call back into the server: they end before anything of it goes.
    mQuitEvent.Set();
    mHeartbeatThread.Join();
    mConsoleThread.Join();
    ReleaseScoreClient();
}

// The queue was built on the client pointer, so it has to end before the client is released. Both
// members are empty afterwards, which makes a second call, as from the destructor after Shutdown,
// do nothing.
void NetServer::ReleaseScoreClient() {
    mScoreSaves.reset();  // the saves still queued are made first
    if (mSqlClient) mSqlClient->Release();
    mSqlClient = nullptr;
}

// ---- options -----------------------------------------------------------------------------

void NetServer::ParseParameters(int argc, const char* const* argv) {
    if (!argv) return;
    for (int i = 0; i < argc; ++i) Log(8, "PARAM %d: \"%s\"\n", i, argv[i] ? argv[i] : "");
    for (int i = 0; i < argc; ++i) {
        const char* arg = argv[i];
        // An empty argument has to be skipped before the matches below, because arg + 1 would lie
        // past its terminator.
        if (!arg || !arg[0]) continue;
        // The argument after an option is taken as its value whatever it looks like: "--heart
        // -clean" sets the interval to 0 and uses up "-clean". For the last argument the value is
        // null, which reads as 0 or as an empty path.
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        // These two are matched one character in: they are written "--update", "--heart".
        if (StartsWith(arg + 1, "-update")) {
            mUpdateIntervalMs = uint32_t(NumberArg(value));
            Log(0, "Updating every %d milliseconds.\n", int(mUpdateIntervalMs));
            ++i;
        } else if (StartsWith(arg + 1, "-heart")) {
            mHeartbeatIntervalMs = uint32_t(NumberArg(value));
            Log(0, "Heartbeat every %d milliseconds.\n", int(mHeartbeatIntervalMs));
            ++i;
        } else if (StartsWith(arg, "-clean")) {
            mCleaning = true;
            Log(0, "Cleaning up after players.\n");
        } else if (StartsWith(arg, "-reckon")) {
            mDeadReckoning = true;
            Log(0, "Server is dead reckoning.\n");
        } else if (StartsWith(arg, "-console")) {
            mConsoleOutput = true;
            Log(0, "Logging output to console.\n");
        } else if (StartsWith(arg, "-config")) {
            snprintf(mConfigPath, sizeof mConfigPath, "%s", value ? value : "");
            Log(0, "Reading config file '%s'\n", mConfigPath);
            ++i;
        } else if (StartsWith(arg, "-grid")) {
            mSectorRadius = NumberArg(value);
            Log(0, "Sector radius = %d.\n", mSectorRadius);
            ++i;
        } else if (StartsWith(arg, "-filter")) {
            mNoFiltering = true;
            Log(0, "Not filtering object updates.\n");
        }
    }
}

bool NetServer::CheckConfigFile() {
    // Having no path is a success and leaves mConfigMissing alone; only a path that cannot be used
    // sets it.
    if (!mConfigPath[0]) return true;
    // A folder opens for reading here and would read as an empty file; a FIFO is let through,
    // so the file may come from a shell's job.
    std::error_code error;
    const auto kind = std::filesystem::status(mConfigPath, error).type();
    if (!error && kind != std::filesystem::file_type::regular &&
        kind != std::filesystem::file_type::fifo) {
        Log(0, "Config file is not a regular file: %s\n", mConfigPath);
        mConfigMissing = true;
        return false;
    }
    if (FILE* file = std::fopen(mConfigPath, "r")) {
        ReadConfig(file);
        std::fclose(file);
        return true;
    }
    Log(0, "Unable to find config file: %s\n", mConfigPath);
    mConfigMissing = true;
    return false;
}

// "KEY: value" lines, keys in any case; blank lines, lines starting with '#' or ';' and keys
// of no meaning here are skipped, so the file may carry other programs' settings too.
void NetServer::ReadConfig(FILE* file) {
    // Room for kConfigLineChars characters, the newline and the terminator. If the limit were 10,
    // fgets would deliver up to 11 characters: ten and a newline fit, eleven without a newline
    // mean the line is too long.
    char line[kConfigLineChars + 2];
    int number = 0;
    long bytes = 0;
    while (std::fgets(line, sizeof line, file)) {
        // Blank, comment and over-long lines count too, so the numbers in the log messages match
        // the lines of the file.
        if (++number > kConfigMaxLines) {
            Log(0, "Config file has more than %d lines: the rest is ignored\n", kConfigMaxLines);
            break;
        }
        std::string text(line);
        bytes += long(text.size());
        if (text.size() > kConfigLineChars && text.back() != '\n') {
            Log(0, "Config line %d is too long: skipped\n", number);
            // The rest of the line is read away so that its tail is not parsed as a line of its
            // own. Those bytes count towards kConfigMaxBytes, so a file without newlines cannot
            // keep this loop going; it falls through to the size check below.
            int c;
            while (bytes <= kConfigMaxBytes && (c = std::fgetc(file)) != EOF && c != '\n') ++bytes;
            if (bytes <= kConfigMaxBytes) continue;
        }
        if (bytes > kConfigMaxBytes) {
            Log(0, "Config file is longer than %ld bytes: the rest is ignored\n", kConfigMaxBytes);
            break;
        }
        while (!text.empty() && std::isspace(uint8_t(text.back()))) text.pop_back();
        size_t start = text.find_first_not_of(" \t");
        if (start == std::string::npos || text[start] == '#' || text[start] == ';') continue;
        // The first colon divides key from value, so a value may hold further colons: "KEY : a:b"
        // gives "KEY" and "a:b". Blanks at the end of the value are already gone with those of the
        // line.
        size_t colon = text.find(':', start);
        if (colon == std::string::npos) continue;
        std::string key = text.substr(start, colon - start);
        while (!key.empty() && std::isspace(uint8_t(key.back()))) key.pop_back();
        size_t valueAt = text.find_first_not_of(" \t", colon + 1);
        std::string value = valueAt == std::string::npos ? "" : text.substr(valueAt);
        if (nocase_equal(key, kConfigScoreHost)) {
            if (value.empty() || value.size() >= kSqlListenerHostChars) {
                Log(0, "Config line %d: the score listener's host must be 1 to %d characters\n",
                    number, int(kSqlListenerHostChars - 1));
                continue;
            }
            mScoreHost = value;
            Log(0, "Score listener host '%s'\n", LogText(mScoreHost).c_str());
        } else if (nocase_equal(key, kConfigScorePort)) {
            char* end = nullptr;
            long port = std::strtol(value.c_str(), &end, 10);
            // Testing *end refuses trailing text such as "9100x", and a number too large for long
            // is clamped by strtol and fails the range test. A refused line leaves the port set
            // before it in place.
            if (value.empty() || *end != '\0' || port < 1 || port > 65535) {
                Log(0, "Config line %d: the score listener's port must be 1 to 65535\n", number);
                continue;
            }
            mScorePort = uint16_t(port);
            Log(0, "Score listener port %d\n", int(mScorePort));
        }
    }
}

// Takes effect only if called before Startup creates the client, since the values are handed over
// just once there. An empty host or port 0 leaves the client's own setting untouched.
void NetServer::SetScoreListener(const std::string& host, uint16_t port) {
    mScoreHost = host;
    mScorePort = port;
}

// ---- start and end -----------------------------------------------------------------------

int32_t NetServer::Startup() {
    if (!mStats) mStats = std::make_unique<cMessageStats>();
    Log(0, "Startup server protocol version %d!\n", int(kMessageVersion));
    if (mStarted) return kServerAlreadyStarted;
    // ServerTime counts from this tick. Each failure path below puts it back to 0, so a failed
    // start leaves no half-set time base.
    mStartTick = clock_ms();

    char address[64] = {};
    if (DpLocalHostAddress(address, sizeof address) == 0) {
        Log(0, "Unable to obtain server IP address\n");
        mStartTick = 0;
        return kServerStartFailed;
    }
    mAddressText = address;
    Log(0, "Address: %s\n", address);

    if (!mObjectMap.Guard().Init("ObjectMap Guard") ||
        !mPlayerMap.Guard().Init("PlayerMap Guard") || !mStateCountMap.Guard().Init(nullptr) ||
        !mAlarmMap.Guard().Init(nullptr) || !mGroupMap.Guard().Init(nullptr)) {
        Log(0, "Unable to init Player Map Guard.\n");
        mStartTick = 0;
        return kServerStartFailed;
    }
    // A start that fails further down keeps the client and its queue, so the next attempt uses
    // them again instead of creating a second pair.
    if (!mSqlClient) {
        mSqlClient = new cSqlListenerClient();
        if (!mScoreHost.empty()) mSqlClient->SetHost(mScoreHost.c_str());
        if (mScorePort != 0) mSqlClient->SetPort(mScorePort);
        // The callback captures this, so the queue must not outlive the server. Its text goes
        // through "%s" so that a percent sign in it is not read as a format.
        mScoreSaves = std::make_unique<cScoreSaveQueue>(
            mSqlClient, [this](int level, const char* text) { Log(level, "%s", text); });
    }
    if (!StartHeartbeatThread() || !StartConsoleThread()) {
        // The heartbeat thread may already be running when the console thread fails to start, so
        // it is told to quit and joined. The event is reset only after the joins; left set, it
        // would end the threads of the next Startup at once.
        mQuitEvent.Set();
        mHeartbeatThread.Join();
        mConsoleThread.Join();
        mQuitEvent.Reset();
        mStartTick = 0;
        return kServerStartFailed;
    }
    mStarted = true;
    return kServerOk;
}

int32_t NetServer::Shutdown() {
    cMessageBuffer buffer(64);
    // Each removal takes the player out of the table; the ids are taken first so a transport
    // that fails to remove one cannot keep this loop going.
    std::vector<uint32_t> ids;
    {
        cGuardHold hold(mPlayerMap.Guard());
        for (const auto& [id, player] : mPlayerMap.Table()) ids.push_back(id);
    }
    mEnding.store(true);
    // The sends run without the player map's guard, on the copied ids, so the table can change
    // while they are made.
    for (uint32_t id : ids) SendDie(buffer, id, kDieShuttingDown);
    {
        // Takes out the players whose removal failed, and any who joined after the ids were
        // copied.
        cGuardHold hold(mPlayerMap.Guard());
        mPlayerMap.Table().clear();
    }
    // Only the result depends on whether the server was started; the threads and the score client
    // are ended in either case.
    int32_t result = mStarted ? kServerOk : kServerNotStarted;
    FlushLogCounts(true);
    mQuitEvent.Set();
    mHeartbeatThread.Join();
    mConsoleThread.Join();
    ReleaseScoreClient();
    return result;
}

int32_t NetServer::StartListening() {
    return mStarted ? kServerOk : kServerNotStarted;
}

int32_t NetServer::CheckStarted() {
    return mStarted ? kServerOk : kServerNotStarted;
}

bool NetServer::IsQuitting() {
    return mQuitEvent.Wait(0);
}

void NetServer::Idle() {
    // After players left, what their traffic took goes back to the system.
    if (mPlayerLeft.exchange(false)) kernel_release_free_memory();
    // Lines left out are counted in the log even when nothing else comes to be logged.
    FlushLogCounts(false);
    // Kept allowances that have refilled go, long before the clock could wrap onto them.
    std::lock_guard<std::mutex> hold(mKeptLock);
    mKeptAllowances.Tidy(ServerTime(), AllowanceRates());
}

void NetServer::Quit() {
    Log(0, "Quitting...\n");
    // Only signals, and must not join: the "quit" word reaches this on the console thread, which
    // would then wait for itself. The joining is left to Shutdown or the destructor.
    mQuitEvent.Set();
}

bool NetServer::ReservedHook(uint32_t, uint32_t) {
    return true;
}

// The unsigned difference stays right across a wrap of the clock: a start at 4294967000 and a
// reading of 704 give 1000. The result itself wraps after about 49.7 days, so times taken from it
// are compared by difference, not by size.
uint32_t NetServer::ServerTime() const {
    return clock_ms() - mStartTick;
}

// ---- heartbeat ---------------------------------------------------------------------------

bool NetServer::StartHeartbeatThread() {
    return mHeartbeatThread.Start("Heartbeat", [this] { HeartbeatThread(); });
}

// The wait on the quit event doubles as the timer: a timeout means one more beat, a set event ends
// the loop without sitting out the interval. The first beat therefore comes one interval after the
// start. The interval is read once, so a later change does not reach a running thread.
void NetServer::HeartbeatThread() {
    cMessageBuffer buffer(0);
    // A zero interval would ping without pause.
    const uint32_t intervalMs = mHeartbeatIntervalMs ? mHeartbeatIntervalMs : 1;
    while (!mQuitEvent.Wait(intervalMs)) HeartbeatBeat(buffer);
}

// ---- console -----------------------------------------------------------------------------

bool NetServer::StartConsoleThread() {
    return mConsoleThread.Start("Console", [this] { ConsoleThread(); });
}

void NetServer::ConsoleThread() {
    // Line and length live outside the read loop, so a command split over two reads is put
    // together. The text is terminated after each character and can be handed on at any point.
    char line[kConsoleLineChars + 1] = {};
    size_t length = 0;
    uint8_t bytes[256];
    while (!mQuitEvent.Wait(0)) {
        size_t got = 0;
        eConsoleRead result = console_read(mConsoleFd, bytes, sizeof bytes, 200, &got);
        if (result == kConsoleReadEnd) {
            // Nothing more will come: stop watching the input and wait for the end.
            mQuitEvent.Wait(kKernelInfinite);
            break;
        }
        for (size_t i = 0; i < got; ++i) {
            const uint8_t c = bytes[i];
            if (c >= 0x20 && c < 0x7F) {
                if (length == kConsoleLineChars) length = 0;  // an over-long line starts again
                line[length++] = char(c);
                line[length] = '\0';
                continue;
            }
            // For a line ending in CR LF, the CR runs the command and empties the line, so the LF
            // finds length 0 and runs nothing.
            if (length > 0) ConsoleCommand(line);
            if (c == '\r' || c == '\n') {
                length = 0;
                line[0] = '\0';
            }
        }
    }
}

bool NetServer::ConsoleCommand(const char* line) {
    if (!line) return false;
    Log(0, "FROM CONSOLE: \"%s\"\n", line);
    int32_t command = ParseConsoleCommand(line);
    if (command == kConsoleNone) {
        Log(0, "?>> \"%s\"\n", line);
        return false;
    }
    return RunConsoleCommand(command);
}

int32_t NetServer::ParseConsoleCommand(const char* line) {
    if (!line) return kConsoleNone;
    while (*line == ' ' || *line == '\t') ++line;
    // Only the first word selects the command: "  STATS now" skips the blanks, finds a word of 5
    // characters and gives kConsoleStats; the rest is ignored.
    size_t n = std::strcspn(line, " \t");
    if (n == 0) return kConsoleNone;
    for (const sConsoleWord& w : kConsoleWords)
        if (nocase_equal(std::string_view(line, n), w.word)) return w.command;
    return kConsoleNone;
}

bool NetServer::RunConsoleCommand(int32_t command) {
    switch (command) {
        case kConsoleQuit:
            Quit();
            return true;
        case kConsoleHelp:
            PrintHelp();
            return true;
        case kConsoleStats:
            PrintStatistics();
            return true;
        default:
            return false;
    }
}

void NetServer::PrintHelp() {
    WriteLine(mErr, "Server help goes here....\n");
}

void NetServer::PrintStatistics() {
    // Written straight to mErr and not through Log, so neither the log level nor the log
    // allowances can cut the report short.
    if (mStats) mStats->Report(mErr);
}

// ---- output ------------------------------------------------------------------------------

void NetServer::SetStreams(FILE* out, FILE* err) {
    // Null selects the standard stream again. The streams are borrowed: nothing here closes them,
    // so they must stay open as long as the server writes.
    mOut = out ? out : stdout;
    mErr = err ? err : stderr;
}

void NetServer::WriteLine(FILE* stream, const char* text) {
    std::fputs(text, stream);
    std::fflush(stream);
}

namespace {
// The server and the player whose received message this thread handles: lines logged meanwhile
// are on that player's account.
thread_local const NetServer* tLogServer = nullptr;
// 0 stands for no player: such lines are charged to the whole log's allowance alone.
thread_local uint32_t tLogSender = 0;
}  // namespace

// Keeps the pair it replaces so that the destructor can restore it, which lets accounts nest. As
// the pair is thread-local, an account has to end on the thread that made it, inner ones first.
NetServer::cLogAccount::cLogAccount(const NetServer* server, uint32_t sender)
    : mServer(tLogServer), mSender(tLogSender) {
    tLogServer = server;
    tLogSender = sender;
}

NetServer::cLogAccount::~cLogAccount() {
    tLogServer = mServer;
    tLogSender = mSender;
}

namespace {
// The note on a player's lines left out, as the whole log's allowance counts it.
constexpr const char* kPlayerLeftOutNote = "\t(%u log lines on the messages of %08x left out)\n";

// A kind of line as a count names it: its format on one line, cut short.
std::string KindText(const char* format) {
    constexpr size_t kKindChars = 48;
    std::string text;
    for (const char* c = format; *c && text.size() < kKindChars; ++c)
        if (*c != '\t' && *c != '\n' && *c != '\r') text += *c;
    return text;
}
}  // namespace

// A line passes the level, then the whole log's allowance, then that of its player, and is charged
// only after it is written. The length is not known at the check, so a line that starts with one
// byte of credit left is still written whole.
void NetServer::Log(int32_t level, const char* format, ...) {
    if (level > mLogLevel) return;
    // The account applies only to the server that set it; another server logging on the same
    // thread gets 0.
    const uint32_t sender = tLogServer == this ? tLogSender : 0;
    std::string counts;
    const bool withinTotal = TotalLogAllowed(format, sender, &counts);
    // The counts go out before the line, so the log tells of the gap where it happened, and they
    // go out even when this line is refused.
    if (!counts.empty()) WriteSpent(counts.c_str());
    if (!withinTotal) return;
    uint32_t leftOut = 0;
    if (sender != 0 && !LogAllowed(sender, &leftOut)) return;
    char text[kMaxLogLineBytes];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    size_t written = 0;
    // The note on earlier lines precedes the first line let through again, and its length is
    // charged to the player along with the line.
    if (leftOut != 0) {
        char note[96];
        std::snprintf(note, sizeof note, kPlayerLeftOutNote, leftOut, sender);
        WriteSpent(note);
        written += std::strlen(note);
    }
    WriteSpent(text);
    written += std::strlen(text);
    // WriteSpent has already charged the whole log, so this adds the same bytes to the player's
    // own credit and to the one all players share.
    if (sender != 0) {
        std::lock_guard<std::mutex> hold(mLogAllowanceLock);
        mLogAllowances[sender].credit.Spend(ServerTime(), written, mOutputLimits.log);
        mAllPlayersLogCredit.Spend(ServerTime(), written, mOutputLimits.allPlayersLog);
    }
}

void NetServer::WriteLog(const char* text) {
    WriteLine(mErr, text);
    server_debug_out(text);
}

// Call this without mLogAllowanceLock held: it takes that lock itself, and a std::mutex cannot be
// taken twice by one thread. That is why the callers gather their text under the lock and write it
// afterwards.
void NetServer::WriteSpent(const char* text) {
    WriteLog(text);
    std::lock_guard<std::mutex> hold(mLogAllowanceLock);
    mTotalLogCredit.Spend(ServerTime(), std::strlen(text), mOutputLimits.totalLog);
}

bool NetServer::WriteWithinTotal(const char* kind, const char* text) {
    std::string counts;
    const bool allowed = TotalLogAllowed(kind, 0, &counts);
    if (!counts.empty()) WriteSpent(counts.c_str());
    if (allowed) WriteSpent(text);
    return allowed;
}

bool NetServer::TotalLogAllowed(const char* kind, uint32_t sender, std::string* counts) {
    std::lock_guard<std::mutex> hold(mLogAllowanceLock);
    const uint32_t now = ServerTime();
    const sByteRate& rate = mOutputLimits.totalLog;
    // One byte of credit is enough while nothing is being left out. After a gap, writing resumes
    // only at kLogResumeBytes, or at the full burst if that is smaller; otherwise a flood would
    // alternate between single lines and notes about the gap.
    const int64_t least =
        mLeftOut.lines == 0 ? 1 : std::min<int64_t>(kLogResumeBytes, int64_t(rate.burstBytes));
    if (mTotalLogCredit.Left(now, rate) >= least) {
        if (mLeftOut.lines != 0) *counts = TakeLeftOutCounts(now);
        return true;
    }
    if (mLeftOut.lines == 0) mLeftOut.sinceMs = now;
    ++mLeftOut.lines;
    // The key is the pointer, not a copy of the text, so kind must stay valid until the counts are
    // taken. A string literal does; a local buffer would not.
    ++mLeftOut.kinds[kind];
    // A player's line left out counts in its own note too.
    if (sender != 0)
        if (auto it = mLogAllowances.find(sender); it != mLogAllowances.end()) ++it->second.leftOut;
    // During a long flood the counts still come out once per kLogCountsEveryMs, although the line
    // itself stays refused.
    if (uint32_t(now - mLeftOut.sinceMs) >= kLogCountsEveryMs) *counts = TakeLeftOutCounts(now);
    return false;
}

// Expects mLogAllowanceLock to be held, since it reads and clears mLeftOut. The caller must write
// the returned text, as the counts exist nowhere else afterwards.
std::string NetServer::TakeLeftOutCounts(uint32_t nowMs) {
    std::vector<std::pair<uint32_t, const char*>> kinds;
    for (const auto& [kind, count] : mLeftOut.kinds) kinds.emplace_back(count, kind);
    // Largest count first; equal counts are ordered by their text, so that the order does not hang
    // on where the formats lie in memory.
    std::sort(kinds.begin(), kinds.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : std::strcmp(a.second, b.second) < 0;
    });
    char head[96];
    // Rounded up to whole seconds: 2500 ms gives (2500 + 999) / 1000 = 3, and a gap of 1 ms shows
    // as 1 s, not 0.
    std::snprintf(head, sizeof head, "\t(%u log lines left out in %u s:", mLeftOut.lines,
                  (uint32_t(nowMs - mLeftOut.sinceMs) + 999) / 1000);
    std::string text = head;
    uint32_t others = 0;
    for (size_t i = 0; i < kinds.size(); ++i) {
        // Kinds after the first kLogCountedKinds are summed into one figure, so the numbers in the
        // note still add up to its line count.
        if (i >= kLogCountedKinds) {
            others += kinds[i].first;
            continue;
        }
        text += (i == 0 ? " " : ", ") + std::to_string(kinds[i].first) + " \"" +
                KindText(kinds[i].second) + "\"";
    }
    if (others != 0) text += ", " + std::to_string(others) + " of other kinds";
    text += ")\n";
    mLeftOut = sLeftOutLines{};
    return text;
}

void NetServer::FlushLogCounts(bool now) {
    std::string counts;
    {
        std::lock_guard<std::mutex> hold(mLogAllowanceLock);
        const uint32_t at = ServerTime();
        const sByteRate& rate = mOutputLimits.totalLog;
        // Due when the caller insists, when the period is over, or when the credit is back at the
        // level where TotalLogAllowed would let lines through again.
        const bool due = now || uint32_t(at - mLeftOut.sinceMs) >= kLogCountsEveryMs ||
                         mTotalLogCredit.Left(at, rate) >=
                             std::min<int64_t>(kLogResumeBytes, int64_t(rate.burstBytes));
        if (mLeftOut.lines != 0 && due) counts = TakeLeftOutCounts(at);
    }
    if (!counts.empty()) WriteSpent(counts.c_str());
}

bool NetServer::LogAllowed(uint32_t sender, uint32_t* leftOut) {
    std::lock_guard<std::mutex> hold(mLogAllowanceLock);
    sLogAllowance& allowance = mLogAllowances[sender];
    const int64_t least =
        allowance.leftOut == 0
            ? 1
            : std::min<int64_t>(kLogResumeBytes, int64_t(mOutputLimits.log.burstBytes));
    // Two credits must allow the line: the player's own, with the same higher threshold after a
    // gap, and the one shared by all players, which needs only to be above 0. Many players within
    // their own limits can thus still be held back together.
    if (allowance.credit.Left(ServerTime(), mOutputLimits.log) < least ||
        mAllPlayersLogCredit.Left(ServerTime(), mOutputLimits.allPlayersLog) <= 0) {
        ++allowance.leftOut;
        return false;
    }
    *leftOut = std::exchange(allowance.leftOut, 0);
    return true;
}

void NetServer::ForgetLogAllowance(uint32_t playerId) {
    uint32_t leftOut = 0;
    {
        std::lock_guard<std::mutex> hold(mLogAllowanceLock);
        auto it = mLogAllowances.find(playerId);
        if (it == mLogAllowances.end()) return;
        // Copied before the erase, which ends the iterator. The note is written after the lock is
        // released, because WriteWithinTotal takes the lock again.
        leftOut = it->second.leftOut;
        mLogAllowances.erase(it);
    }
    // With a level below 0 even the lines of level 0 are off, so the note, which does not pass
    // through Log, is held back as well.
    if (leftOut == 0 || mLogLevel < 0) return;
    char note[96];
    std::snprintf(note, sizeof note, kPlayerLeftOutNote, leftOut, playerId);
    WriteWithinTotal(kPlayerLeftOutNote, note);
}

cByteCredit NetServer::LogCredit(uint32_t playerId) {
    std::lock_guard<std::mutex> hold(mLogAllowanceLock);
    auto it = mLogAllowances.find(playerId);
    // An unknown player gets a fresh credit and no entry is made. To carry a credit over, read it
    // before ForgetLogAllowance erases the entry and put it back with SetLogCredit.
    return it == mLogAllowances.end() ? cByteCredit{} : it->second.credit;
}

void NetServer::SetLogCredit(uint32_t playerId, const cByteCredit& credit) {
    std::lock_guard<std::mutex> hold(mLogAllowanceLock);
    mLogAllowances[playerId].credit = credit;
}

// Goes to mOut alone: no level, allowance or debug sink applies, and text beyond the buffer is
// cut.
void NetServer::Status(const char* format, ...) {
    char text[kMaxLogLineBytes];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    WriteLine(mOut, text);
}
