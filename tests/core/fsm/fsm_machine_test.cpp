/*
 * Drives a state machine whose states write every call into a shared journal. ChangeState only
 * records a request; the next Update asks the states, makes the change and then updates the
 * current state. A full change runs CanRelease, CanEnter, Release, Enter, Update, and a refusal
 * skips the rest of the change but not the update. Tests flip canEnter and canRelease on a state
 * between updates and call Take() to read what has happened since the last look.
 */
#include "core/fsm/fsm_machine.h"
#include "engine/base/format.h"
#include "engine/base/log.h"

#include <gtest/gtest.h>

using Util::StateArgs;

namespace {

struct Data : Engine::Object {
    std::vector<std::string> journal;
};

// Missing is never added to the machine, which makes it the unknown key.
enum class Key { A, B, C, Missing };

class Step final : public Util::IState<Data> {
public:
    explicit Step(std::string name)
        : name(std::move(name)) {}
    bool CanEnter(const Engine::Ref<Data>& d, const StateArgs&) override {
        d->journal.push_back(name + ".CanEnter");
        return canEnter;
    }
    void Enter(const Engine::Ref<Data>& d, const StateArgs& args) override {
        std::string text = name + ".Enter";
        // Arguments must be plain ints here: any_cast throws std::bad_any_cast for another type.
        for (auto& a : args) text += " " + std::to_string(std::any_cast<int>(a));
        d->journal.push_back(text);
    }
    void Update(const Engine::Ref<Data>& d) override { d->journal.push_back(name + ".Update"); }
    bool CanRelease(const Engine::Ref<Data>& d, const StateArgs&) override {
        d->journal.push_back(name + ".CanRelease");
        return canRelease;
    }
    void Release(const Engine::Ref<Data>& d, const StateArgs&) override {
        d->journal.push_back(name + ".Release");
    }

    std::string name;
    bool canEnter = true, canRelease = true;
};

class Machine : public Util::FSMMachine<Data, Step, Key> {
public:
    Machine()
        : FSMMachine(Engine::MakeRef<Data>()) {
        for (auto [key, name] : {std::pair{Key::A, "A"}, {Key::B, "B"}, {Key::C, "C"}}) {
            auto s = Engine::MakeRef<Step>(name);
            // The map and the machine share the same object, so a flag changed through states
            // takes effect at the next Update.
            states[name] = s;
            AddState(key, s);
        }
    }
    // Returns the journal and leaves it empty, so each comparison covers only the calls since the
    // previous one.
    std::vector<std::string> Take() { return std::exchange(m_data->journal, {}); }
    std::map<std::string, Engine::Ref<Step>> states;
};

} // namespace

TEST(FSMMachine, FirstChangeEntersWithoutAskingAndTheLastRequestWins) {
    Machine m;
    // B would refuse, yet it is entered: with no current state there is nothing to release, and
    // CanEnter is not asked either.
    m.states["B"]->canEnter = false;
    m.ChangeState(Key::A, {1});
    m.ChangeState(Key::B, {2});
    // The type follows the request at once, before any Update has entered the state.
    EXPECT_EQ(m.GetCurType(), Key::B);
    EXPECT_EQ(m.GetState(), m.states["B"]) << "the pending state while none is current";
    EXPECT_TRUE(m.Take().empty()) << "nothing happens before Update";
    m.Update();
    EXPECT_EQ(m.Take(), (std::vector<std::string>{"B.Enter 2", "B.Update"}));
    EXPECT_TRUE(m.GetPreState().IsNull());
    EXPECT_TRUE(m.GetNextState().IsNull());
}

TEST(FSMMachine, ARefusedChangeStaysPendingWithTheLastArguments) {
    Machine m;
    m.ChangeState(Key::A);
    m.Update();
    m.Take();
    m.states["A"]->canRelease = false;
    m.ChangeState(Key::B, {5});
    m.Update();
    EXPECT_EQ(m.Take(), (std::vector<std::string>{"A.CanRelease", "A.Update"}))
        << "CanEnter is asked only after";
    m.states["A"]->canRelease = true;
    m.states["C"]->canEnter = false;
    // Replaces the pending change to B together with its argument 5. C is refused once and entered
    // by a later Update without a new request, still with the 6 given here.
    m.ChangeState(Key::C, {6});
    m.Update();
    EXPECT_EQ(m.Take(), (std::vector<std::string>{"A.CanRelease", "C.CanEnter", "A.Update"}));
    m.states["C"]->canEnter = true;
    m.Update();
    EXPECT_EQ(m.Take(),
              (std::vector<std::string>{"A.CanRelease", "C.CanEnter", "A.Release", "C.Enter 6", "C.Update"}));
    EXPECT_EQ(m.GetPreState(), m.states["A"]);
    EXPECT_EQ(m.GetState(), m.states["C"]);
}

TEST(FSMMachine, AnUnknownKeyCancelsThePendingRequestAndIsLogged) {
    Engine::Log::SetTerminal(false);
    std::vector<std::string> lines;
    Engine::Callback<void(const std::string&, const std::string&, Engine::LogLevel)> sub =
        [&](const std::string& text, const std::string&, Engine::LogLevel) { lines.push_back(text); };
    // The callback captures lines by reference, so it has to be removed before the test ends.
    Engine::Log::Notice().Add(sub);
    Engine::RegisterEnumNames<Key>({{Key::A, "A"}, {Key::Missing, "Missing"}});
    Machine m;
    m.ChangeState(Key::A);
    m.Update();
    m.Take();
    m.ChangeState(Key::B);
    // The unknown key also discards the pending change to B, so A simply goes on. GetCurType still
    // reports Missing, the key last asked for, and not the state that is running.
    m.ChangeState(Key::Missing);
    m.Update();
    Engine::Log::Notice().Remove(sub);
    Engine::Log::SetTerminal(true);
    EXPECT_EQ(m.Take(), (std::vector<std::string>{"A.Update"}));
    EXPECT_TRUE(m.GetNextState().IsNull());
    EXPECT_EQ(m.GetCurType(), Key::Missing);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("没有state  = Missing"), std::string::npos) << lines[0];
}

TEST(FSMMachine, RequestingTheCurrentStateAgainReentersIt) {
    Machine m;
    m.ChangeState(Key::A);
    m.Update();
    m.Take();
    // There is no shortcut for the same key: A is asked, released and entered again like any other
    // target.
    m.ChangeState(Key::A);
    m.Update();
    EXPECT_EQ(m.Take(),
              (std::vector<std::string>{"A.CanRelease", "A.CanEnter", "A.Release", "A.Enter", "A.Update"}));
}
