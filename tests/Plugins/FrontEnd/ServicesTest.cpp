// The front-end services: the input table and its device, the keyboard axis, the chat entry
// and log, and the network alarms.
#include "Plugins/FrontEnd/Core/Services.h"
#include "Plugins/FrontEnd/Core/TextModule.h"
#include "tests/support/FrontEndKit.h"
#include "tests/support/KeyedInputDevice.h"
#include "tests/support/RecordingOutsidePlugins.h"

namespace {

// A networker whose server clock stands still until a test moves it. Its one alarm time answers
// for every alarm number, and 0 means that no alarm is set.
class cClockNetworker : public cFakeNetworker {
  public:
    int32_t now = 100000;
    int32_t alarm = 0;
    int32_t GetServerTime() override { return now; }
    int32_t GetAlarmTime(int32_t) override { return alarm; }
};

// Writes k + 0.5 into channel k, and counts its set-up calls.
class cChannelDevice : public cRecordingInputDevice {
  public:
    int32_t configures = 0, activates = 0, polls = 0;
    void Configure(int32_t, float, float) override { ++configures; }
    void Activate(int32_t) override { ++activates; }
    void Poll() override { ++polls; }
    // The caller hands over one pointer per channel and so decides where each value lands. The
    // extra half tells channel 0, which gives 0.5, from a slot nobody wrote.
    void ReadChannels(float* const channels[kInputChannelCount]) override {
        for (int k = 0; k < kInputChannelCount; ++k) *channels[k] = float(k) + 0.5f;
    }
};

// Hands out a fresh array at each GetList, which the caller must give back through FreeList. The
// plugins in it stay the test's own.
class cListLoader : public cFakePluginLoader {
  public:
    std::vector<cIPlugin*> plugins;
    cIPlugin** GetList(int32_t* count) override {
        *count = int32_t(plugins.size());
        auto** list = new cIPlugin*[plugins.size()];
        std::copy(plugins.begin(), plugins.end(), list);
        return list;
    }
    void FreeList(cIPlugin** list) override { delete[] list; }
};

class ServicesTest : public FrontEndTest {
  protected:
    ServicesTest() {
        MakeKitManagers();
        cFrontEndServices::CreateInstance();
        mServices = cFrontEndServices::Instance();
        mHost.networker = &mNetworker;
    }
    // Fetches the table anew at each call. The index isn't checked against the count, so it must
    // lie inside the table.
    float Input(int32_t index) {
        int32_t count = 0;
        float* values = nullptr;
        mServices->GetInputValues(&count, &values);
        return values[index];
    }
    cFrontEndServices* mServices = nullptr;
    cClockNetworker mNetworker;
};

TEST_F(ServicesTest, WithoutAnInputDeviceTheTableStaysZeroAndNothingIsCalled) {
    mServices->StartIfFirst();
    mServices->PollInput();
    EXPECT_EQ(mServices->GetInputDevice(), nullptr);
    EXPECT_EQ(Input(0), 0.0f);
    // The rest of the first use still ran.
    EXPECT_NE(std::find(mHost.calls.begin(), mHost.calls.end(), "SetAutoFlip 1"),
              mHost.calls.end());
}

TEST_F(ServicesTest, TheDeviceIsSetUpOnceAndItsChannelsLandThroughTheMap) {
    cChannelDevice device;
    device.AnswerAs(IID_InputDevice, static_cast<cIPlugin*>(&device));
    // Doesn't answer as an input device and stands first in the list, so the search has to go past
    // it.
    cFakePlugin other;
    cListLoader loader;
    loader.plugins = {&other, &device};
    mHost.loader = &loader;
    mServices->StartIfFirst();
    // The second call must do nothing, as the counts of 1 below show.
    mServices->StartIfFirst();
    EXPECT_EQ(device.configures, 1);
    EXPECT_EQ(device.activates, 1);
    int32_t* map = nullptr;
    int32_t count = 0;
    mServices->GetInputMap(&count, &map);
    ASSERT_EQ(count, 128);
    // Channel 3 now lands in slot 40, which leaves slot 3 at zero because no other channel writes
    // there.
    map[3] = 40;
    map[4] = 100000;  // set from outside: the channel keeps its own slot
    // Also outside the 128 slots, so channel 5 falls back to slot 5. The keyboard axis, switched
    // on next, then puts its 0.0 there in place of the device's 5.5.
    map[5] = -7;
    mServices->HandleKey(122);
    mServices->PollInput();
    EXPECT_EQ(Input(4), 4.5f);
    EXPECT_EQ(Input(5), 0.0f);  // the keyboard axis, at rest
    EXPECT_EQ(device.polls, 1);
    EXPECT_EQ(Input(0), 0.5f);
    EXPECT_EQ(Input(40), 3.5f);
    EXPECT_EQ(Input(3), 0.0f);
    EXPECT_EQ(device.mRefCount.load(), 2u);  // the services hold one reference
    // Gives the device's reference back, which the count of 1 shows. mServices must not be used
    // from here on.
    cFrontEndServices::DestroyInstance();
    EXPECT_EQ(device.mRefCount.load(), 1u);
}

TEST_F(ServicesTest, TheKeyboardAxisStepsFiveTimesASecondWithinItsLimits) {
    EXPECT_TRUE(mServices->HandleKey(122));
    ASSERT_TRUE(mServices->IsKeyboardAxisOn());
    mHost.keysDown.insert(188);
    // Steps come 200 ms apart at the least, so 201 ms allows one each time. Seven steps of 0.1
    // reach 0.7, and the eighth and ninth must not go beyond it.
    for (int step = 1; step <= 9; ++step) {
        clock_advance_ms(201);
        mServices->StepKeyboardAxis();
        if (step == 7) {
            EXPECT_NEAR(mServices->KeyboardAxis(), 0.7f, 1e-5f);
        }
    }
    EXPECT_NEAR(mServices->KeyboardAxis(), 0.7f, 1e-5f);
    mHost.keysDown.erase(188);
    clock_advance_ms(100);  // too soon: nothing
    mServices->StepKeyboardAxis();
    EXPECT_NEAR(mServices->KeyboardAxis(), 0.7f, 1e-5f);
    // Now 250 ms since the last step. With no key held the axis returns to 0 at once, not by
    // tenths.
    clock_advance_ms(150);
    mServices->StepKeyboardAxis();
    EXPECT_EQ(mServices->KeyboardAxis(), 0.0f);
    mServices->HandleKey(122);
    EXPECT_FALSE(mServices->IsKeyboardAxisOn());
}

// F11's keyboard rudder and the input device read the rudder keys the same way round: ','
// yaws the nose left on either, '.' right, so switching F11 on never turns the keys about.
TEST_F(ServicesTest, TheKeyboardAxisGivesEachRudderKeyTheInputDevicesSign) {
    mServices->HandleKey(122);
    for (int32_t key : {188, 190}) {
        SCOPED_TRACE(key == 188 ? "','" : "'.'");
        // Channel 5 is the device's rudder, the same slot that the keyboard axis fills.
        const float device = ChannelsWithKeysHeld({key}).values[5];
        // A step with no key held brings the axis back to 0, so the second key doesn't start from
        // what the first one left.
        mHost.keysDown.clear();  // back to the centre
        clock_advance_ms(201);
        mServices->StepKeyboardAxis();
        mHost.keysDown = {key};
        clock_advance_ms(201);
        mServices->StepKeyboardAxis();
        // Both values must differ from zero, as two zeros would pass the comparison of signs below
        // without proving anything.
        ASSERT_NE(device, 0.0f);
        ASSERT_NE(mServices->KeyboardAxis(), 0.0f);
        EXPECT_EQ(device > 0.0f, mServices->KeyboardAxis() > 0.0f);
    }
}

TEST_F(ServicesTest, TheKeyboardAxisKeepsSteppingAcrossTheClocksWrap) {
    mServices->HandleKey(122);
    mHost.keysDown.insert(190);
    clock_set_manual_ms(0xFFFFFF00u);
    mServices->StepKeyboardAxis();
    // The clock goes from 0xFFFFFF00 to 0x100. Only an unsigned difference sees the 512 ms between
    // them; comparing the two times directly would put the new one before the old and stop the
    // axis. Two steps of -0.1 make -0.2.
    clock_advance_ms(0x200);  // past the wrap
    mServices->StepKeyboardAxis();
    EXPECT_NEAR(mServices->KeyboardAxis(), -0.2f, 1e-5f);
}

TEST_F(ServicesTest, ChatLogKeepsTenLinesEachForThirtySeconds) {
    // Lines a to k are stamped 1 ms apart, from 100000 to 100010. The eleventh pushes out a, so b,
    // stamped 100001, becomes the oldest.
    for (int i = 0; i < 11; ++i) {
        mNetworker.now = 100000 + i;
        mServices->AddChatLine(cWideText(std::u16string(1, char16_t(u'a' + i))));
    }
    ASSERT_EQ(mServices->ChatLines().size(), 10u);
    EXPECT_EQ(mServices->ChatLines().front().Text(), u"b");
    mNetworker.now = 100001 + 30000;
    mServices->ExpireChatLines();
    EXPECT_EQ(mServices->ChatLines().size(), 10u);  // 30000 ms old: kept
    // Now b is 30001 ms old and goes, while c, stamped 100002, is exactly 30000 ms old and stays:
    // nine are left.
    mNetworker.now = 100001 + 30001;
    mServices->ExpireChatLines();
    EXPECT_EQ(mServices->ChatLines().size(), 9u);
}

TEST_F(ServicesTest, ChatEntryEditsAndIsCappedAtWhatAMessageCarries) {
    // The key that opens the entry answers false, and only a repeat while it is open answers true.
    EXPECT_FALSE(mServices->HandleKey(32));
    EXPECT_TRUE(mHost.textEntry);
    EXPECT_TRUE(mServices->HandleKey(32));  // already on
    // Backspace on an empty line does nothing, and tab adds no character: had it done so, the last
    // backspace would have removed the tab and left "hi".
    for (int32_t c : {8, int32_t('h'), int32_t('i'), 9, 8}) {
        mHost.typed.push_back(c);
        mServices->ProcessChatEntry();
    }
    EXPECT_EQ(mServices->ChatEntry().Text(), u"h");
    EXPECT_FALSE(mServices->ChatToAll());
    // Far more characters than fit: those beyond the cap are dropped and the line stays at its
    // full length.
    for (int i = 0; i < 400; ++i) {
        mHost.typed.push_back('x');
        mServices->ProcessChatEntry();
    }
    EXPECT_EQ(mServices->ChatEntry().GetLength(), cFrontEndServices::kMaxChatEntry);
    // Enter closes the entry and empties it for the next line.
    mHost.typed.push_back(13);
    mServices->ProcessChatEntry();
    EXPECT_FALSE(mHost.textEntry);
    EXPECT_EQ(mServices->ChatEntry().GetLength(), 0);
}

// Escape leaves a chat line unsent: the keys typed after it are keys again, not the line's.
TEST_F(ServicesTest, EscapeLeavesTheChatLineWithoutSendingIt) {
    EXPECT_FALSE(mServices->HandleKey(32));
    for (int32_t c : {int32_t('e'), int32_t('0'), int32_t('g'), 27, int32_t('x')}) {
        mHost.typed.push_back(c);
    }
    // Each call takes one character, so the fourth reaches Escape with the x still waiting. Escape
    // has to clear that too, or it would open the next line.
    for (int i = 0; i < 4; ++i) mServices->ProcessChatEntry();
    EXPECT_FALSE(mHost.textEntry);
    EXPECT_EQ(mServices->ChatEntry().GetLength(), 0);
    EXPECT_TRUE(mHost.typed.empty()) << "what was typed after Escape is not kept for the line";
    EXPECT_FALSE(mServices->HandleKey(32));  // a new line starts empty
    EXPECT_TRUE(mHost.textEntry);
    EXPECT_EQ(mServices->ChatEntry().GetLength(), 0);
}

TEST_F(ServicesTest, AlarmsReportWholeSecondsAndZeroOnlyOnceTheyPassed) {
    const struct {
        const char* why;
        int32_t alarmOffset;  // from now; nullopt as "no alarm"
        bool none;
        int32_t seconds;
    } kCases[] = {
        {"1500 ms ahead", 1500, false, 1},
        {"999 ms ahead", 999, false, 1},
        {"at the alarm", 0, false, 1},
        {"1 ms past", -1, false, 0},
        {"no alarm", 0, true, -1},
        {"ten seconds", 10000, false, 10},
        {"as far as the clock goes", INT32_MAX - 100000, false, (INT32_MAX - 100000) / 1000},
    };
    // Seconds are rounded down but stay at 1 until the alarm has passed: 1500 ms gives 1, and so
    // do 999 and 0. Only at -1 ms does the answer become 0.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        // An alarm time of 0 means none, whatever the clock says. The largest offset adds up to
        // exactly INT32_MAX with the clock at 100000; a later clock would overflow here.
        mNetworker.alarm = c.none ? 0 : mNetworker.now + c.alarmOffset;
        int32_t seconds = 99;
        EXPECT_TRUE(mServices->GetAlarmSecondsLeft(2, &seconds));
        EXPECT_EQ(seconds, c.seconds);
    }
    mHost.networker = nullptr;
    int32_t seconds = 99;
    EXPECT_FALSE(mServices->GetAlarmSecondsLeft(2, &seconds));
    // The result is written even on failure, so a caller finds -1, the same as for no alarm, and
    // not its old 99.
    EXPECT_EQ(seconds, -1);
    EXPECT_FALSE(mServices->SetNetworkAlarm(1, 300));
}

}  // namespace
