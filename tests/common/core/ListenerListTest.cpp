/*
 * Checks what a listener list does when it is changed or destroyed while it is calling its
 * listeners. Each recorder adds its name to a shared log and then runs an optional action, which
 * may add, remove, call again or delete the list. The order of letters in the log therefore shows
 * who was called and when.
 */
#include "common/core/ListenerList.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace
{
struct Recorder
{
    std::string name;
    std::string* log = nullptr;
    std::function<void()> action;

    // The name is logged before the action runs, so a listener that removes itself still shows up
    // in that call.
    void changed()
    {
        *log += name;
        if (action)
            action();
    }
};

// The recorders keep the address of the log beside them, so a copied fixture would still write to
// the log of the first one.
struct Fixture
{
    std::string log;
    Recorder a { "a", &log, {} }, b { "b", &log, {} }, c { "c", &log, {} }, d { "d", &log, {} };
    cmn::ListenerList<Recorder> list;

    void addAll()
    {
        for (auto* r : { &a, &b, &c, &d })
            list.add (r);
    }
    void callAll()
    {
        list.call ([] (Recorder& r) { r.changed(); });
    }
};

struct ListenerListTest : ::testing::Test, Fixture
{
};

TEST_F (ListenerListTest, CallsInRegistrationOrderAndIgnoresDuplicates)
{
    addAll();
    list.add (&b);
    list.add (nullptr);
    EXPECT_EQ (list.size(), 4);
    callAll();
    EXPECT_EQ (log, "abcd");

    log.clear();
    list.callExcluding (&c, [] (Recorder& r) { r.changed(); });
    EXPECT_EQ (log, "abd");
}

TEST_F (ListenerListTest, RemovalDuringACall)
{
    struct Case
    {
        const char* what;
        std::function<void (Fixture&)> setUp;
        const char* firstCall;
        const char* secondCall;
    };
    // Removing an earlier listener must not make the call skip one: when c removes a, d still
    // follows. A later one that is removed is not called at all.
    const Case cases[] = {
        { "b removes itself", [] (Fixture& f) { f.b.action = [&f] { f.list.remove (&f.b); }; }, "abcd", "acd" },
        { "b removes a later one", [] (Fixture& f) { f.b.action = [&f] { f.list.remove (&f.c); }; }, "abd", "abd" },
        { "c removes an earlier one", [] (Fixture& f) { f.c.action = [&f] { f.list.remove (&f.a); }; }, "abcd", "bcd" },
        { "a removes everything", [] (Fixture& f) { f.a.action = [&f] { f.list.clear(); }; }, "a", "" },
        { "d removes b and itself",
          [] (Fixture& f) { f.d.action = [&f] { f.list.remove (&f.b); f.list.remove (&f.d); }; }, "abcd", "ac" },
    };
    for (const auto& testCase : cases)
    {
        Fixture f;
        f.addAll();
        testCase.setUp (f);
        f.callAll();
        EXPECT_EQ (f.log, testCase.firstCall) << testCase.what;
        f.log.clear();
        f.callAll();
        EXPECT_EQ (f.log, testCase.secondCall) << testCase.what;
    }
}

TEST_F (ListenerListTest, AListenerAddedDuringACallIsCalledFromTheNextCall)
{
    list.add (&a);
    list.add (&b);
    a.action = [this] { list.add (&c); };
    callAll();
    EXPECT_EQ (log, "ab");
    log.clear();
    a.action = {};
    callAll();
    EXPECT_EQ (log, "abc");
}

// The outer call logs "ab(", the inner one reaches only b and d, and the outer one then goes on to
// d, passing over the removed c.
TEST_F (ListenerListTest, NestedCallsAndRemovalInsideThem)
{
    addAll();
    bool nested = false;
    b.action = [&] {
        if (nested)
            return;
        nested = true;
        log += "(";
        list.remove (&a);
        list.remove (&c);
        callAll();
        log += ")";
    };
    callAll();
    EXPECT_EQ (log, "ab(bd)d");
}

TEST_F (ListenerListTest, DestroyingTheListDuringACallStopsIt)
{
    auto owned = std::make_unique<cmn::ListenerList<Recorder>>();
    for (auto* r : { &a, &b, &c })
        owned->add (r);
    // The action belongs to b and not to the list, so it outlives the list it deletes. The running
    // call must then stop before c without using the list again.
    b.action = [&owned] { owned.reset(); };
    owned->call ([] (Recorder& r) { r.changed(); });
    EXPECT_EQ (log, "ab");
    EXPECT_EQ (owned, nullptr);
}
} // namespace
