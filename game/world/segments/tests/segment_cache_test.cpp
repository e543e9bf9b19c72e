// The world segment cache and the refilled cache: pending items, insertion and the 16-bit
// limit, visibility refills, removal and batch deletion, ageing, and the byte totals of
// every batch against a model of its live entries over a random run.
#include <map>
#include <set>

#include "game/render/support/mt_random.h"
#include "game/world/segments/tests/segment_world.h"
#include "zxshared/render/r_proto.h"

namespace zelvo {
namespace {

using segment_cache = segment_world;

// Follows two items of one material from pending to cached and back out, checking that byte totals
// change at once while the device copies are dropped only by the next update.
TEST_F(segment_cache, an_item_pending_twice_is_inserted_once_and_one_step_runs_a_frame)
{
    segment_item_u* first = new_item();
    segment_item_u* second = new_item();
    segment_t* a = build(first, {{4, 6, material_a.get()}});
    segment_t* b = build(second, {{6, 12, material_a.get()}});
    segment_cache_u* cache = main_cache();
    // The repeated add must not queue the item again: three adds leave two pending, so two updates
    // are enough to empty the list.
    cache->add_pending(first);
    cache->add_pending(first);
    cache->add_pending(second);
    EXPECT_EQ(cache->get_pending().count, 2u);
    world->update();
    EXPECT_TRUE(a->is_cached());
    EXPECT_FALSE(b->is_cached()) << "one insertion a frame";
    ASSERT_EQ(cache->get_batches().count, 1u);
    segment_batch_t* batch = cache->get_batches()[0];
    // A vertex takes 36 bytes and an index 2, so this slot adds 144 and 12; with the second item's
    // 6 vertices the total becomes 10 * 36.
    EXPECT_EQ(batch->vertex_bytes, 4u * 36);
    EXPECT_EQ(batch->index_bytes, 6u * 2);
    world->update();
    EXPECT_TRUE(b->is_cached());
    EXPECT_EQ(cache->get_batches().count, 1u) << "one material and packet set: one batch";
    EXPECT_EQ(batch->vertex_bytes, 10u * 36);
    EXPECT_EQ(batch->entry_items.count, 2u);
    EXPECT_EQ(batch->entry_ages.count, 0u) << "the world cache keeps no ages";
    EXPECT_TRUE(cache->get_pending().is_empty());

    // Removing the first makes the batch dirty; the next update drops both device copies.
    auto* vertex_copy = static_cast<memory_buffer_t*>(batch->vertex_buffer->driver);
    auto* index_copy = static_cast<memory_buffer_t*>(batch->index_buffer->driver);
    // Earlier updates may already have dropped the copies, so the checks below compare with the
    // counts taken here rather than with zero.
    const int vertex_drops = vertex_copy->drops, index_drops = index_copy->drops;
    cache->remove_item(first);
    EXPECT_FALSE(a->is_cached());
    EXPECT_EQ(cache->get_dirty().count, 1u);
    // The first item's 4 vertices leave the total of 10 as soon as it is removed, before the
    // update has run.
    EXPECT_EQ(batch->vertex_bytes, 6u * 36);
    world->update();
    EXPECT_EQ(vertex_copy->drops, vertex_drops + 1);
    EXPECT_EQ(index_copy->drops, index_drops + 1);
    EXPECT_TRUE(cache->get_dirty().is_empty());
}

// The world cache takes a segment with all its slots or not at all, so no batch may keep a slot of
// a refused segment. The limit itself is allowed: 60,000 + 5,535 is 65,535 and goes in, while
// 60,000 + 5,536 is one too many.
TEST_F(segment_cache, a_segment_that_would_pass_the_16_bit_limit_stays_out_whole)
{
    const struct {
        const char* what;
        std::vector<slot_spec_t> first, second;
        bool second_cached;
    } cases[] = {
        {"a slot of 70,000 vertices", {}, {{70000, 3, material_a.get()}}, false},
        {"a slot that would push its batch past 65,535",
         {{60000, 3, material_a.get()}},
         {{3, 3, material_b.get()}, {5536, 3, material_a.get()}},
         false},
        {"two slots of one key that together pass it", {}, {{40000, 3, material_a.get()}, {40000, 3, material_a.get()}}, false},
        {"up to 65,535 exactly", {{60000, 3, material_a.get()}}, {{5535, 3, material_a.get()}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        segment_item_u* first = new_item();
        segment_item_u* second = new_item();
        if (!c.first.empty()) {
            build(first, c.first);
            main_cache()->add_pending(first);
            main_cache()->update();
        }
        segment_t* s = build(second, c.second);
        main_cache()->add_pending(second);
        main_cache()->update();
        EXPECT_EQ(s->is_cached(), c.second_cached);
        for (segment_batch_t* batch : main_cache()->get_batches())
            EXPECT_LE(batch->vertex_bytes / 36, SEGMENT_BATCH_MAX_VERTICES);
        if (!c.second_cached) {
            // Slot 0 of a refused segment may find a batch only if the first item made it. In the
            // second case slot 0 would fit by itself under the other material, so a batch found
            // there would mean the segment went in by halves. The empty test has to come first, as
            // it guards first[0].
            EXPECT_EQ(main_cache()->find_batch(segment_batch_key(s->protos[0])) != nullptr, !c.first.empty() && c.second[0].material == c.first[0].material);
        }
        // Both are removed whatever the case did with them, even a first item that was never
        // built, so that the next case starts from an empty cache.
        main_cache()->remove_item(first);
        main_cache()->remove_item(second);
        EXPECT_TRUE(main_cache()->get_batches().is_empty());
    }
}

// A pending item has no entry yet, so dropping it must leave the batch neither changed nor dirty.
// Removing the one cached item, in contrast, deletes the batch together with its key.
TEST_F(segment_cache, removing_a_pending_item_changes_no_batch_and_the_last_entry_takes_its_batch)
{
    segment_item_u* cached = new_item();
    segment_item_u* pending = new_item();
    build(cached, {{4, 6, material_a.get()}});
    build(pending, {{4, 6, material_a.get()}});
    main_cache()->add_pending(cached);
    main_cache()->update();
    main_cache()->add_pending(pending);
    segment_batch_t* batch = main_cache()->get_batches()[0];
    // The vertices are read only for the side effect: filling clears the batch's changed flag,
    // without which the check after the removal would prove nothing.
    batch_vertices(batch);
    main_cache()->remove_item(pending);
    EXPECT_TRUE(main_cache()->get_pending().is_empty());
    EXPECT_FALSE(batch->changed);
    EXPECT_EQ(batch->entry_items.count, 1u);
    EXPECT_TRUE(main_cache()->get_dirty().is_empty());

    // The key is copied because the batch it belongs to is gone after the next removal.
    const segment_batch_key_t key = batch->key;
    main_cache()->remove_item(cached);
    EXPECT_TRUE(main_cache()->get_batches().is_empty());
    EXPECT_EQ(main_cache()->find_batch(key), nullptr);
    EXPECT_TRUE(messages(log).empty());

    // An item with the same key must get a new batch holding just its own 3 vertices, and the
    // lookup must find that one rather than the deleted batch.
    segment_item_u* later = new_item();
    build(later, {{3, 3, material_a.get()}});
    main_cache()->add_pending(later);
    main_cache()->update();
    ASSERT_EQ(main_cache()->get_batches().count, 1u);
    EXPECT_EQ(main_cache()->find_batch(key), main_cache()->get_batches()[0]);
    EXPECT_EQ(main_cache()->get_batches()[0]->vertex_bytes, 3u * 36);
}

TEST_F(segment_cache, the_index_fill_holds_the_visible_segments_raised_by_their_vertex_base)
{
    segment_item_u* first = new_item();
    segment_item_u* second = new_item();
    segment_t* a = build(first, {{4, 6, material_a.get()}});
    segment_t* b = build(second, {{6, 9, material_a.get()}});
    // Each update inserts one item, so the second's vertices are sure to follow the first's and
    // its vertex base is 4.
    for (segment_item_u* item : {first, second}) {
        main_cache()->add_pending(item);
        main_cache()->update();
    }
    segment_batch_t* batch = main_cache()->get_batches()[0];
    const std::vector<segment_vertex_t> vertices = batch_vertices(batch);
    ASSERT_EQ(vertices.size(), 10u);
    EXPECT_EQ(vertices[4].colour, b->vertex_data[0][0].colour) << "the second's vertices follow the first's";
    EXPECT_FALSE(batch->changed);
    b->set_visible(true);
    std::vector<uint16_t> expected;
    // The segment's own indices start from its first vertex, so in the shared batch each is raised
    // by the 4 vertices in front of it.
    for (uint32_t i = 0; i < 9; ++i) expected.push_back(uint16_t(b->index_data[0][i] + 4));
    EXPECT_EQ(batch_indices(batch), expected);
    main_cache()->draw();
    EXPECT_EQ(queued(), std::vector<r_proto_t*>{batch->proto});
    // Flushing here leaves the queue empty, so the last check sees only what the second draw adds.
    flush();

    a->set_visible(true);
    // The batch has been filled once, so a change of visibility refills it directly, with no draw
    // in between: 6 + 9 indices with both segments visible.
    EXPECT_EQ(batch->indices_filled, 15u);
    a->set_visible(false);
    b->set_visible(false);
    EXPECT_EQ(batch->indices_filled, 0u);
    main_cache()->draw();
    EXPECT_TRUE(queued().empty()) << "all hidden: nothing drawn";
}

// A driver refills a buffer only when it draws from it: a batch that was never drawn must
// not wait for that, or it is never drawn at all.
TEST_F(segment_cache, a_changed_batch_is_written_and_queued_at_its_first_draw)
{
    segment_item_u* item = new_item();
    segment_t* s = build(item, {{4, 6, material_a.get()}});
    main_cache()->add_pending(item);
    main_cache()->update();
    s->set_visible(true);
    segment_batch_t* batch = main_cache()->get_batches()[0];
    // These asserts fix the starting point: the segment is visible, yet nothing has been filled,
    // because showing it in a batch still marked as changed leaves the indices to the draw.
    ASSERT_TRUE(batch->changed) << "no device copy was asked for yet";
    ASSERT_EQ(batch->indices_filled, 0u);
    main_cache()->draw();
    EXPECT_EQ(queued(), std::vector<r_proto_t*>{batch->proto});
    EXPECT_EQ(batch->indices_filled, 6u);
    EXPECT_EQ(batch->vertices_filled, 4u);
    EXPECT_FALSE(batch->changed);
    flush();
}

// The caches react differently to a deleted segment: the world cache gives up its emptied batch at
// once, while the refilled cache keeps the empty batch until its next purge.
TEST_F(segment_cache, deleting_a_segment_takes_it_out_of_both_caches)
{
    segment_item_u* item = new_item();
    segment_t* s = build(item, {{4, 6, material_a.get()}});
    main_cache()->add_pending(item);
    main_cache()->update();
    refilled_cache()->add_segment(s);
    ASSERT_EQ(refilled_cache()->get_batches().count, 1u);
    // The test deletes the segment itself, so the fixture has to let go of it first.
    forget(s);
    delete s;
    EXPECT_TRUE(main_cache()->get_batches().is_empty());
    segment_batch_t* refilled = refilled_cache()->get_batches()[0];
    EXPECT_EQ(refilled->entry_items.count, 0u);
    EXPECT_EQ(refilled->vertex_bytes, 0u);
    EXPECT_TRUE(refilled->changed) << "the erased batch is rebuilt or deleted by the next purge";
    refilled_cache()->purge();
    EXPECT_TRUE(refilled_cache()->get_batches().is_empty());
}

// The age counts purges since the last add. The two purges before the second add bring it to 2,
// the add sets it back to 0, two more purges are survived at ages 1 and 2, and the third one takes
// the entry out.
TEST_F(segment_cache, refilled_entries_age_out_at_the_third_purge_unless_added_again)
{
    segment_item_u* item = new_item();
    // Two slots of one material share a batch but stand 50 units apart, so one can be in view
    // without the other: 6 of the batch's 9 indices are drawn.
    segment_t* s = build(item, {{4, 6, material_a.get(), 0, vec3_t(0, 0, -50)}, {3, 3, material_a.get(), 0, vec3_t(50, 0, -50)}});
    segment_cache_u* cache = refilled_cache();
    cache->add_segment(s);
    ASSERT_EQ(cache->get_batches().count, 1u);
    segment_batch_t* batch = cache->get_batches()[0];
    EXPECT_EQ(batch->entry_items.count, 2u);
    cache->purge();
    // The sphere fill draws only the slot whose sphere is in view.
    EXPECT_EQ(batch_indices(batch).size(), 6u);
    cache->draw();
    EXPECT_EQ(queued().size(), 1u);
    flush();
    cache->purge();
    cache->add_segment(s);
    EXPECT_EQ(batch->entry_ages[0], 0u) << "added again: its age starts over";
    EXPECT_EQ(batch->entry_items.count, 2u) << "no second entry";
    // The numbers only label the trace; what matters is that the loop runs twice.
    const uint32_t purges_to_go[] = {1, 2};
    for (uint32_t purges : purges_to_go) {
        SCOPED_TRACE(purges);
        cache->purge();
        EXPECT_EQ(cache->get_batches().count, 1u);
    }
    cache->purge();
    EXPECT_TRUE(cache->get_batches().is_empty()) << "the third purge without an add";
    EXPECT_TRUE(messages(log).empty());
}

// Once the item has lost its segment, the counts can no longer be read from it, so the bytes to
// subtract must come from what the batch kept itself. Taking off too little or too much would show
// in the totals left for the other entry.
TEST_F(segment_cache, an_aged_entry_of_a_deleted_segment_still_gives_back_its_bytes)
{
    segment_item_u* gone = new_item();
    segment_item_u* kept = new_item();
    segment_t* s = build(gone, {{4, 6, material_a.get()}});
    segment_t* t = build(kept, {{3, 3, material_a.get()}});
    segment_cache_u* cache = refilled_cache();
    cache->add_segment(s);
    cache->add_segment(t);
    gone->segment = nullptr;  // the item let go of its segment without telling the caches
    for (int i = 0; i < 2; ++i) {
        cache->purge();
        // Adding the second segment again after each purge keeps it young, so the third purge
        // finds ages 3 and 1 and removes only the entry without a segment.
        cache->add_segment(t);
    }
    cache->purge();
    ASSERT_EQ(cache->get_batches().count, 1u);
    segment_batch_t* batch = cache->get_batches()[0];
    // Of 4 + 3 vertices and 6 + 3 indices, just the kept segment's 3 and 3 remain.
    EXPECT_EQ(batch->vertex_bytes, 3u * 36);
    EXPECT_EQ(batch->index_bytes, 3u * 2);
    EXPECT_EQ(messages(log), std::vector<std::string>{"Removing deleted segment"});
    // The item gets its segment back before the fixture is torn down.
    gone->segment = s;
}

// Unlike the world cache, this one decides slot by slot: 65,000 + 600 vertices would pass the
// limit in the first batch, so that slot is left out, yet its neighbour with the other material is
// still taken.
TEST_F(segment_cache, a_refilled_slot_that_would_pass_the_16_bit_limit_is_left_out)
{
    segment_t* big = build(new_item(), {{65000, 3, material_a.get()}});
    segment_t* more = build(new_item(), {{600, 3, material_a.get()}, {600, 3, material_b.get()}});
    refilled_cache()->add_segment(big);
    refilled_cache()->add_segment(more);
    ASSERT_EQ(refilled_cache()->get_batches().count, 2u);
    EXPECT_EQ(refilled_cache()->get_batches()[0]->vertex_bytes, 65000u * 36);
    EXPECT_EQ(refilled_cache()->get_batches()[1]->vertex_bytes, 600u * 36) << "the other slot joins its own batch";
}

// Runs random adds, purges and erasures on the refilled cache beside a small model of ages, and
// after each step compares the byte totals of all batches with sums made afresh from the live
// items. The seed is fixed, so a failing step can be repeated.
TEST_F(segment_cache, a_random_run_keeps_every_batch_total_equal_to_its_live_entries)
{
    std::vector<segment_item_u*> items;
    std::vector<segment_t*> segments;
    material_u* materials[] = {material_a.get(), material_b.get()};
    mt_random_t random(69);
    for (uint32_t i = 0; i < 12; ++i) {
        items.push_back(new_item());
        std::vector<slot_spec_t> slots;
        const uint32_t count = 1 + random.next_int(3);
        for (uint32_t k = 0; k < count; ++k) {
            slot_spec_t slot;
            // Sizes stay small on purpose for the model: 12 items of up to 3 slots with at most 22
            // vertices are 792 in all, so the 16-bit limit never refuses a slot and the model need
            // not know about it.
            slot.vertices = 3 + random.next_int(20);
            slot.indices = 3 * (1 + random.next_int(5));
            slot.material = materials[random.next_int(2)];
            slot.packet_set = random.next_int(2) * 7;
            slots.push_back(slot);
        }
        segments.push_back(build(items.back(), slots));
    }
    // The model: per item, the purges since it was last added, or absent.
    std::map<segment_item_u*, uint32_t> ages;
    segment_cache_u* cache = refilled_cache();
    for (int step = 0; step < 400; ++step) {
        const uint32_t pick = random.next_int(uint32_t(items.size()));
        switch (random.next_int(4)) {
        case 0:
            cache->add_segment(segments[pick]);
            // An add does the same to the model whether the item is new or already there: its age
            // becomes 0.
            ages[items[pick]] = 0;
            break;
        case 1:
            cache->purge();
            // Mirrors the cache's ageing: an age of 2 becomes 3 and goes, anything younger stays.
            // Erasing returns the next iterator, so the loop must not step on by itself.
            for (auto it = ages.begin(); it != ages.end();) it = ++it->second > 2 ? ages.erase(it) : std::next(it);
            break;
        case 2:
            // The item picked may not be in the cache at all; erasing it must then change nothing,
            // just as it does in the model.
            cache->erase_item(items[pick]);
            ages.erase(items[pick]);
            break;
        default:
            // The world cache shares the segments: its insertions and removals leave the
            // refilled cache's totals alone.
            if (segments[pick]->is_cached()) {
                main_cache()->remove_item(items[pick]);
            } else {
                main_cache()->add_pending(items[pick]);
                main_cache()->update();
            }
            break;
        }
        // The sums are built from nothing at each step, so an error in the cache's running totals
        // cannot creep into the expected values.
        std::map<const segment_batch_t*, std::pair<uint32_t, uint32_t>> sums;
        std::set<const segment_batch_t*> seen;
        for (const auto& [item, age] : ages) {
            const segment_t* s = item->segment;
            for (uint32_t slot = 0; slot < s->proto_count; ++slot) {
                const segment_batch_t* batch = cache->find_batch(segment_batch_key(s->protos[slot]));
                // Each slot of a live item must have both a batch and an entry in it; asserting
                // this first also keeps a null batch from being used below.
                ASSERT_NE(batch, nullptr);
                ASSERT_GE(batch->find_entry(item, slot), 0);
                sums[batch].first += s->vertex_counts[slot] * 36;
                sums[batch].second += s->index_counts[slot] * 2;
            }
        }
        // This goes over the cache's batches, not the model's: a batch with no live entry gets a
        // fresh sum of zero, so one emptied by an erase and waiting for its purge must have zero
        // bytes.
        for (const segment_batch_t* batch : cache->get_batches()) {
            SCOPED_TRACE(step);
            EXPECT_EQ(batch->vertex_bytes, sums[batch].first);
            EXPECT_EQ(batch->index_bytes, sums[batch].second);
            EXPECT_LE(batch->vertex_bytes / 36, SEGMENT_BATCH_MAX_VERTICES);
        }
    }
    EXPECT_TRUE(messages(log).empty());
}

}  // namespace
}  // namespace zelvo
