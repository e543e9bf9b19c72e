// The sound device base, the listener, the library's process and the current device.
#include <gtest/gtest.h>

#include <vector>

#include "soundbase/snd_device.h"
#include "soundbase/snd_host.h"
#include "soundbase/snd_shared.h"
#include "soundbase/sound_resource.h"
#include "soundbase/sound_unit.h"
#include "zxcore/testing/capture_log.h"
#include "zxshared/process/vprocess.h"
#include "zxshared/resource/resource_loader.h"

namespace zelvo {
namespace {

TEST(snd_listener_test, starts_at_the_origin_unturned_with_unit_factors)
{
    snd_listener_t listener;
    const snd_listener_t expected{{0, 0, 0}, {1, 0, 0, 0}, {0, 0, 0}, 1.0f, 1.0f, 1.0f};
    // Arrays are copied into vectors because comparing them directly would compare addresses, not
    // contents.
    EXPECT_EQ(std::vector<float>(listener.position, listener.position + 3), std::vector<float>(3, 0.0f));
    EXPECT_EQ(std::vector<float>(listener.orientation, listener.orientation + 4),
              std::vector<float>(expected.orientation, expected.orientation + 4));
    EXPECT_EQ(std::vector<float>(listener.velocity, listener.velocity + 3), std::vector<float>(3, 0.0f));
    EXPECT_EQ(listener.distance_factor, 1.0f);
    EXPECT_EQ(listener.rolloff_factor, 1.0f);
    EXPECT_EQ(listener.doppler_factor, 1.0f);
}

TEST(sound_unit_test, play_asks_for_playing_and_new_attributes_and_keeps_the_other_bits)
{
    sound_u sound(nullptr);
    // Leaves out SOUND_REQUESTED and SOUND_CHANGED, so that play has to add both: 0x245 becomes
    // 0x2E5. stop then clears 0x20 alone and leaves 0x2C5, with the attributes still due to the
    // device.
    sound.state = SOUND_POSITIONAL | SOUND_LOOPED | SOUND_PLAYING | SOUND_MUTED;
    sound.play();
    EXPECT_EQ(sound.state, uint32_t(SOUND_POSITIONAL | SOUND_LOOPED | SOUND_PLAYING | SOUND_MUTED | SOUND_REQUESTED |
                                    SOUND_CHANGED));
    sound.stop();
    EXPECT_EQ(sound.state & SOUND_REQUESTED, 0u);
    EXPECT_NE(sound.state & SOUND_CHANGED, 0u);
}

TEST(snd_sound_list_test, follows_a_table_of_operations)
{
    // Made-up addresses, not sounds: the list may store and compare them, but reading through one
    // would crash.
    sound_u* a = reinterpret_cast<sound_u*>(0x10);
    sound_u* b = reinterpret_cast<sound_u*>(0x20);
    sound_u* c = reinterpret_cast<sound_u*>(0x30);
    // One list runs through all the rows, so each row starts from the contents the row before
    // left; moving or dropping a row changes what the later ones expect.
    struct step_t {
        char operation;  // 'a' append, 'r' remove
        sound_u* sound;
        bool answer;
        std::vector<sound_u*> after;
    } steps[] = {
        {'a', a, true, {a}},
        {'a', b, true, {a, b}},
        {'a', a, true, {a, b, a}},
        {'r', a, true, {b, a}},      // the first match goes
        {'r', c, false, {b, a}},     // a missing sound is ignored
        {'a', c, true, {b, a, c}},   // at the tail
        {'r', a, true, {b, c}},
        {'r', b, true, {c}},
        {'r', c, true, {}},
        {'r', c, false, {}},
    };
    snd_sound_list_t list;
    for (const step_t& step : steps) {
        // Appending gives no answer to compare, so its rows expect the true set here.
        bool answer = true;
        if (step.operation == 'a') list.append(step.sound);
        else answer = list.remove(step.sound);
        EXPECT_EQ(answer, step.answer);
        std::vector<sound_u*> seen;
        list.for_each([&](sound_u* s) { seen.push_back(s); });
        EXPECT_EQ(seen, step.after);
        EXPECT_EQ(list.count(), step.after.size());
    }
}

TEST(snd_sound_list_test, a_walk_survives_removals)
{
    sound_u* a = reinterpret_cast<sound_u*>(0x10);
    sound_u* b = reinterpret_cast<sound_u*>(0x20);
    sound_u* c = reinterpret_cast<sound_u*>(0x30);
    snd_sound_list_t list;
    list.append(a);
    list.append(b);
    list.append(c);
    std::vector<sound_u*> seen;
    // The walk goes a, c: at a, the callback removes a and also b, which has not been reached yet,
    // so b must not be visited; at c it removes c and the list is empty. Code that calls for_each
    // may therefore remove the current sound or a later one.
    list.for_each([&](sound_u* s) {
        seen.push_back(s);
        list.remove(s);
        if (s == a) list.remove(b);  // removed ahead of the walk: skipped
    });
    EXPECT_EQ(seen, (std::vector<sound_u*>{a, c}));
    EXPECT_EQ(list.count(), 0u);
}

// A device whose voices say they play while listed in `sounding`.
class scripted_device_t : public snd_device_t {
public:
    bool init() override
    {
        // Reports the device as active even when init_answer makes the start fail, so a test that
        // sets a failure still has a state for shutdown to change.
        ++inits;
        state = STATE_ACTIVE;
        return init_answer;
    }
    void shutdown() override
    {
        ++shutdowns;
        // Counts the call, then runs the base class's shutdown, so tests see the real behaviour
        // and not just the count.
        snd_device_t::shutdown();
    }
    bool is_playing(sound_u* sound) override
    {
        // The test decides what has finished: a sound missing from this list counts as stopped at
        // the next handler call.
        for (sound_u* s : sounding)
            if (s == sound) return true;
        return false;
    }
    bool update_stream(sound_u* sound) override
    {
        // Keeps the order and the repeats of the calls, so a comparison shows both a skipped
        // stream and one updated twice.
        updated.push_back(sound);
        return true;
    }
    void release_item(c_item_t* item) override
    {
        released.push_back(item);
        snd_device_t::release_item(item);
    }

    int inits = 0;
    int shutdowns = 0;
    bool init_answer = true;
    std::vector<sound_u*> sounding;
    std::vector<sound_u*> updated;
    std::vector<c_item_t*> released;
};

class snd_device_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The fixture owns these sounds and builds them without a unit system. A plain delete is
        // enough in TearDown, which runs before the device member is destroyed, so a test's lists
        // can still hold their addresses by then.
        for (sound_u*& sound : sounds) sound = new sound_u(nullptr);
    }
    void TearDown() override
    {
        for (sound_u* sound : sounds) delete sound;
    }
    sound_u* sounds[3] = {};
    scripted_device_t device;
};

TEST_F(snd_device_test, is_a_shut_down_sound_device)
{
    EXPECT_EQ(device.kind, hw_device_t::KIND_SOUND);
    EXPECT_EQ(device.state, hw_device_t::STATE_SHUT_DOWN);
    // The scripted device overrides none of the calls below, so these are the base class's
    // answers: options and commits are accepted, an option reads as 0 and both names are empty.
    EXPECT_TRUE(device.set_option(1, 2));
    EXPECT_EQ(device.get_option(3), 0u);
    EXPECT_TRUE(device.commit());
    EXPECT_STREQ(device.get_system_name().c_str(), "");
    EXPECT_STREQ(device.get_hardware_name().c_str(), "");
}

TEST_F(snd_device_test, handler_updates_every_stream_once_then_prunes_finished_sounds)
{
    // All three sounds start alike, in all three lists and with the same bits, so whatever differs
    // afterwards comes from is_playing alone.
    for (sound_u* sound : sounds) {
        sound->state |= SOUND_REQUESTED | SOUND_PLAYING | SOUND_HAS_CONTEXT | SOUND_STREAMED;
        device.context_list.append(sound);
        device.playing_list.append(sound);
        device.stream_list.append(sound);
    }
    // The middle sound has finished. Its stream is still updated in this call, because updates
    // come before pruning; then it loses SOUND_REQUESTED and its places in the playing and stream
    // lists.
    device.sounding = {sounds[0], sounds[2]};
    device.handler();
    EXPECT_EQ(device.updated, (std::vector<sound_u*>{sounds[0], sounds[1], sounds[2]}));
    EXPECT_FALSE(sounds[1]->state & SOUND_REQUESTED);
    EXPECT_TRUE(sounds[0]->state & SOUND_REQUESTED);
    EXPECT_TRUE(sounds[2]->state & SOUND_REQUESTED);
    EXPECT_FALSE(device.playing_list.contains(sounds[1]));
    EXPECT_FALSE(device.stream_list.contains(sounds[1]));
    EXPECT_TRUE(device.context_list.contains(sounds[1]));  // the host releases the voice
    EXPECT_EQ(device.playing_list.count(), 2u);
}

TEST_F(snd_device_test, restart_shuts_down_and_starts_again_and_warns_of_contexts)
{
    capture_log_t log;
    message_handler_register(&log);
    device.context_list.append(sounds[0]);
    // restart passes on what init answers, so a failing init has to make it return false, after
    // one shutdown and one start.
    device.init_answer = false;
    EXPECT_FALSE(device.restart());
    EXPECT_EQ(device.shutdowns, 1);
    EXPECT_EQ(device.inits, 1);
    EXPECT_TRUE(log.contains("[snd] 1 contexts left at shutdown", message_t::TYPE_WARNING));
    // With the context gone and the log cleared, the second shutdown has to stay silent; without
    // the clear, the earlier warning would still match.
    device.context_list.remove(sounds[0]);
    log.clear();
    device.shutdown();
    EXPECT_FALSE(log.contains("contexts left"));
    EXPECT_EQ(device.state, hw_device_t::STATE_SHUT_DOWN);
    message_handler_unregister(&log);
}

TEST_F(snd_device_test, info_names_the_device_and_counts_its_lists)
{
    capture_log_t log;
    message_handler_register(&log);
    device.name = "testsnd";
    // The sounds' state bits stay as they were made, so the numbers can come from nothing but the
    // lists: two contexts, one playing, no streams.
    device.context_list.append(sounds[0]);
    device.context_list.append(sounds[1]);
    device.playing_list.append(sounds[0]);
    device.snd_dev_info();
    EXPECT_TRUE(log.contains("testsnd"));
    EXPECT_TRUE(log.contains("contexts 2, playing 1, streams 0"));
    message_handler_unregister(&log);
}

// The host as the library's process sees it.
struct fake_host_t {
    // Static, because the functions that write it are installed without an object. It therefore
    // outlives a test, which has to clear it before counting on its contents.
    static inline std::vector<std::string> calls;
    static inline vprocess_t* added = nullptr;
    static bool register_loader(resource_loader_t* loader)
    {
        calls.push_back(std::string("register ") + loader->extension.c_str());
        return true;
    }
    static bool unregister_loader(resource_loader_t* loader)
    {
        calls.push_back(std::string("unregister ") + loader->extension.c_str());
        return true;
    }
    static vprocess_t* add(vprocess_t* p, vprocess_t* parent)
    {
        // Tells the two kinds of call apart, so the expected plain "add" also proves that the
        // process is added without a parent.
        calls.push_back(parent ? "add with parent" : "add");
        added = p;
        return parent;
    }
    static void lock() { calls.push_back("lock mm"); }
    // Notes the class's name, which shows that the process frees sound resources and not items of
    // another class.
    static void free_hw(int, const unit_descriptor_t* d) { calls.push_back(std::string("free hw ") + d->name->c_str()); }
    static void free_mem(int, const unit_descriptor_t* d) { calls.push_back(std::string("free mem ") + d->name->c_str()); }
    static void remove(int, const unit_descriptor_t* d) { calls.push_back(std::string("remove ") + d->name->c_str()); }
    static void unlock() { calls.push_back("unlock mm"); }
};

TEST(snd_proc_test, registers_ogg_while_it_lives_and_lets_go_at_death)
{
    // The host's functions have to be in place before snd_proc_init, which already calls the lock,
    // the loader registration and process_add.
    snd_host::mm_register_loader = fake_host_t::register_loader;
    snd_host::mm_unregister_loader = fake_host_t::unregister_loader;
    snd_host::process_add = fake_host_t::add;
    snd_host::process_mm_lock = fake_host_t::lock;
    snd_host::process_mm_unlock = fake_host_t::unlock;
    snd_host::_mm_hw_free_unreferenced = fake_host_t::free_hw;
    snd_host::_mm_mem_free_unreferenced = fake_host_t::free_mem;
    snd_host::_mm_remove_unreferenced = fake_host_t::remove;
    fake_host_t::calls.clear();
    ASSERT_TRUE(snd_proc_init());
    vprocess_t* proc = fake_host_t::added;
    ASSERT_NE(proc, nullptr);
    EXPECT_EQ(snd_get_proc(), proc);
    EXPECT_STREQ(proc->get_name(), "__snd_proc");
    EXPECT_EQ(proc->priority, 0);
    // The memory manager is locked before the loader is registered with it, and the process is
    // added last.
    EXPECT_EQ(fake_host_t::calls, (std::vector<std::string>{"lock mm", "register .ogg", "add"}));
    proc->life_state = vprocess_t::LIFE_SHUTDOWN;
    proc->system();
    // Still the three calls of the start: the shutdown state alone frees nothing and keeps the
    // loader registered.
    EXPECT_EQ(fake_host_t::calls.size(), 3u);
    // Waiting for the bound resources: frees those nobody references, every frame.
    proc->life_state = vprocess_t::LIFE_WAITING_LOCKS;
    proc->system();
    // The order counts: hardware copies go first, then the memory, then the items themselves.
    EXPECT_EQ(fake_host_t::calls,
              (std::vector<std::string>{"lock mm", "register .ogg", "add", "free hw sound_resource",
                                        "free mem sound_resource", "remove sound_resource"}));
    fake_host_t::calls.clear();
    proc->life_state = vprocess_t::LIFE_DEAD;
    proc->system();
    // The second call in the dead state must add nothing, since another unregister or unlock would
    // no longer match the single ones made at the start. The two undo the start in reverse: the
    // loader goes while the manager is still locked.
    proc->system();
    EXPECT_EQ(fake_host_t::calls, (std::vector<std::string>{"unregister .ogg", "unlock mm"}));
    delete proc;
    EXPECT_EQ(snd_get_proc(), nullptr);
    snd_host::bind(nullptr);
}

}  // namespace
}  // namespace zelvo
