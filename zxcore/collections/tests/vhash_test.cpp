/*
 * Checks two byte-keyed hash tables, one holding pointers and one holding inline records, through
 * their public calls. The table keeps its entries in a single linked list in which the entries of
 * one bucket stand next to each other, and the helpers walk that list from get_first_entry to test
 * this order. Small integers cast to pointers serve as values and are compared but not
 * dereferenced. Several tests first search for keys that share a bucket or a full hash, so that
 * the byte comparison has to decide, and others compare the table with a standard map after
 * growth, removals and failed allocations.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "alloc_hooks.h"
#include "zxcore/collections/vdatahash.h"
#include "zxcore/collections/vptrhash.h"
#include "zxcore/testing/capture_log.h"

using namespace zelvo;

namespace {

// Turns a number into a recognisable pointer value. The tests use numbers from 1 up, because a
// null result from find or remove_key has to mean that the key is missing.
void* p(uintptr_t value)
{
    return reinterpret_cast<void*>(value);
}

bool put(vptrhash_t& hash, const std::string& key, uintptr_t value)
{
    return hash.put(key.data(), unsigned(key.size()), p(value));
}

void* find(const vptrhash_t& hash, const std::string& key)
{
    return hash.find(key.data(), unsigned(key.size()));
}

const vhash_entry_t* entry_of(const vdatalist_node_t* node)
{
    return static_cast<const vhash_entry_t*>(node->data());
}

// Every entry sits in the bucket of its key, and the entries of one bucket form one run
// of the entry list.
void expect_buckets_are_runs(const vhash_base_t& hash)
{
    // Holds the buckets whose run has already ended. For buckets 3, 3, 5, 3 the last entry finds 3
    // in this set and fails, since its run ended when 5 began.
    std::set<unsigned> finished;
    // No bucket index reaches ~0u, as an index is a remainder by the bucket count, so this value
    // marks that no run has begun.
    unsigned current = ~0u;
    unsigned entries = 0;
    for (const vdatalist_node_t* node = hash.get_first_entry(); node; node = node->next, ++entries) {
        const vhash_entry_t* entry = entry_of(node);
        const void* key = entry->get_key();
        // A fatal assertion leaves only this helper, not the calling test, so after a failure here
        // the count check at the end is skipped while the caller goes on.
        ASSERT_EQ(entry->bucket, vhash_base_t::hash_key(key, entry->key_length) % hash.get_bucket_count());
        if (entry->bucket != current) {
            ASSERT_EQ(finished.count(entry->bucket), 0u) << "bucket " << entry->bucket << " is split";
            if (current != ~0u) finished.insert(current);
            current = entry->bucket;
        }
    }
    EXPECT_EQ(entries, hash.get_count());
}

}  // namespace

// Keys shaped like the ones the system hashes.
std::vector<std::string> numbered_keys(const char* format, unsigned count)
{
    // The format must hold one conversion for an unsigned number, and the finished text must fit
    // 63 characters, or snprintf cuts it and different numbers could give equal keys.
    std::vector<std::string> keys;
    char text[64];
    for (unsigned i = 0; i < count; ++i) {
        std::snprintf(text, sizeof text, format, i);
        keys.emplace_back(text);
    }
    return keys;
}

// count keys "k<n>" that fall into one bucket of a table of the given size class.
std::vector<std::string> keys_of_one_bucket(int size_class, unsigned count)
{
    // count must be at least 1, because the loop ends only when some bucket has gathered that many
    // keys. With 17 buckets and a count of 5 it ends after at most 17 * 4 + 1 = 69 keys, since
    // four keys in each bucket leave no room for another.
    const unsigned buckets = vhash_base_t::bucket_count_of(size_class);
    std::map<unsigned, std::vector<std::string>> by_bucket;
    for (unsigned i = 0;; ++i) {
        const std::string key = "k" + std::to_string(i);
        std::vector<std::string>& run = by_bucket[vhash_base_t::hash_key(key.data(), unsigned(key.size())) % buckets];
        run.push_back(key);
        if (run.size() == count) return run;
    }
}

TEST(vhash, numbered_keys_get_distinct_hashes)
{
    for (const char* format : {"/def/vehicle/part_%u.sii", "city.c%05u", "%u", "tex_%08u_diffuse.tga"}) {
        SCOPED_TRACE(format);
        std::set<uint32_t> hashes;
        for (const std::string& key : numbered_keys(format, 10000))
            hashes.insert(vhash_base_t::hash_key(key.data(), unsigned(key.size())));
        // A random 32-bit function collides about once in 100 such sets; the doubling
        // hash of earlier versions gave a few hundred values here.
        EXPECT_GE(hashes.size(), 9995u);
    }
}

TEST(vhash, every_byte_and_the_length_reach_the_hash)
{
    // Each byte of keys from 1 to 40 bytes long, flipped alone, changes the hash; so does
    // one more zero byte.
    std::string key;
    for (unsigned length = 1; length <= 40; ++length) {
        // The key grows by one letter a pass, so its size equals length throughout the body.
        key.push_back(char('a' + length % 26));
        const uint32_t hash = vhash_base_t::hash_key(key.data(), length);
        for (unsigned i = 0; i < length; ++i) {
            std::string changed = key;
            // Flipping the lowest bit guarantees a different byte, whatever letter stood there.
            changed[i] = char(changed[i] ^ 0x01);
            EXPECT_NE(vhash_base_t::hash_key(changed.data(), length), hash) << "byte " << i << " of " << length;
        }
        const std::string padded = key + std::string(1, '\0');
        EXPECT_NE(vhash_base_t::hash_key(padded.data(), length + 1), hash) << length;
    }
    // With length 0 the pointer's bytes must not count, so two different addresses have to give
    // one hash.
    EXPECT_EQ(vhash_base_t::hash_key("", 0), vhash_base_t::hash_key("x", 0));
    // The bucket count of each size class, written out by hand. The static_assert below ties the
    // 19 values to max_size_class, so adding or dropping a class stops the build until this list
    // follows.
    const unsigned expected_counts[] = {17,    31,    61,    127,    257,    509,    1021,    2053,    4093,   8191,
                                        16381, 32771, 65537, 131071, 262147, 524287, 1048573, 2097143, 4194301};
    static_assert(std::size(expected_counts) == vhash_base_t::max_size_class + 1);
    for (int size_class = 0; size_class <= vhash_base_t::max_size_class; ++size_class) {
        EXPECT_EQ(vhash_base_t::bucket_count_of(size_class), expected_counts[size_class]);
    }
}

TEST(vhash, a_fifth_key_in_one_bucket_grows_the_table_before_inserting)
{
    vptrhash_t hash;
    EXPECT_EQ(hash.get_size_class(), -1);
    EXPECT_EQ(hash.get_bucket_count(), 0u);
    // A table that has no buckets yet must answer a find with null; a remainder by its bucket
    // count of 0 would be undefined.
    EXPECT_EQ(find(hash, "x"), nullptr);
    const std::vector<std::string> keys = keys_of_one_bucket(0, 5);
    // Four keys of one bucket still fit the 17 buckets of class 0. The fifth makes the table move
    // up to class 1 with 31 buckets, and the finds afterwards show that the earlier entries were
    // carried over.
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(put(hash, keys[i], uintptr_t(100 + i)));
        EXPECT_EQ(hash.get_bucket_count(), 17u);
    }
    expect_buckets_are_runs(hash);
    ASSERT_TRUE(put(hash, keys[4], 104));
    EXPECT_EQ(hash.get_size_class(), 1);
    EXPECT_EQ(hash.get_bucket_count(), 31u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(find(hash, keys[i]), p(uintptr_t(100 + i)));
    expect_buckets_are_runs(hash);
}

// The longest run of entries that share a bucket.
unsigned longest_run(const vhash_base_t& hash)
{
    unsigned longest = 0, run = 0, current = ~0u;
    for (const vdatalist_node_t* node = hash.get_first_entry(); node; node = node->next) {
        const unsigned bucket = entry_of(node)->bucket;
        // Counts neighbours of equal bucket, which gives a bucket's full size only while its
        // entries stand together. Buckets 3, 3, 5, 5, 5 give run values 1, 2, 1, 2, 3, so the
        // longest is 3.
        run = bucket == current ? run + 1 : 1;
        current = bucket;
        if (run > longest) longest = run;
    }
    return longest;
}

TEST(vhash, numbered_keys_make_short_runs)
{
    // 10,000 keys that differ in a few digits: a find compares a handful of entries.
    for (const char* format : {"/def/vehicle/part_%u.sii", "city.c%05u"}) {
        SCOPED_TRACE(format);
        vptrhash_t hash;
        const std::vector<std::string> keys = numbered_keys(format, 10000);
        // Stores i + 1 rather than i, so that the first key does not hold a null pointer, which
        // find could not tell from a missing key.
        for (size_t i = 0; i < keys.size(); ++i) ASSERT_TRUE(put(hash, keys[i], i + 1));
        EXPECT_LE(longest_run(hash), 5u);
        for (size_t i = 0; i < keys.size(); ++i) ASSERT_EQ(find(hash, keys[i]), p(i + 1));
        expect_buckets_are_runs(hash);
    }
}

TEST(vhash, colliding_keys_are_told_apart_by_their_bytes_and_length)
{
    // Two keys with the same hash, found by trying numbered ones: they share a bucket in
    // every size class.
    std::unordered_map<uint32_t, std::string> seen;
    std::string long_a, long_b;
    // Runs until two keys share all 32 bits of the hash. For a hash that spreads like a random one
    // this takes about 80,000 keys on average, far fewer than the 2^32 possible values.
    for (unsigned i = 0; long_a.empty(); ++i) {
        const std::string key = "collision/" + std::to_string(i) + "/of/a/longer/key";
        const auto [it, inserted] = seen.emplace(vhash_base_t::hash_key(key.data(), unsigned(key.size())), key);
        // A refused emplace leaves the earlier key in place, so the iterator gives the first key
        // of the pair and key is the second.
        if (!inserted) {
            long_a = it->second;
            long_b = key;
        }
    }
    vptrhash_t hash;
    // Besides the colliding pair, this holds keys that a careless comparison would mix up: "ab" is
    // a prefix of "abc", "a" followed by a zero byte differs from "a" only in length, and the
    // empty key must be storable too.
    const std::string keys[] = {long_a, long_b, "ab", "abc", "", std::string("a\0", 2), "a"};
    for (uintptr_t i = 0; i < sizeof keys / sizeof keys[0]; ++i) ASSERT_TRUE(put(hash, keys[i], i + 1));
    EXPECT_EQ(hash.get_count(), 7u);
    for (uintptr_t i = 0; i < sizeof keys / sizeof keys[0]; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(find(hash, keys[i]), p(i + 1));
    }
    // Both missing keys extend a stored one, so matching just the stored key's bytes would wrongly
    // report them as found.
    EXPECT_EQ(find(hash, "abcd"), nullptr);
    EXPECT_EQ(find(hash, long_a + "x"), nullptr);
}

TEST(vhash, short_keys_of_one_hash_are_told_apart_wherever_they_differ)
{
    // For keys a head holds whole, two of one length and hash that differ only in three
    // bytes at the start, the middle or the end: found by varying just those bytes.
    for (const unsigned length : {3u, 6u, 12u, 17u, 20u}) {
        // Places the three varying bytes at the start, the middle and the end. For length 20 the
        // offsets are 0, 8 and 17; for length 3 they are all 0, so that case simply repeats.
        for (const unsigned from : {0u, (length - 3) / 2, length - 3}) {
            SCOPED_TRACE(testing::Message() << length << " bytes, differing from " << from);
            auto key_of = [length, from](uint32_t i) {
                std::string key(length, 'k');
                // Spreads the low 24 bits of i over three bytes, lowest first: 0x010203 gives 03,
                // 02, 01. This allows 2^24 different keys, far more than the roughly 80,000 a
                // random 32-bit hash needs on average for a collision.
                for (unsigned j = 0; j < 3; ++j) key[from + j] = char(i >> (8 * j));
                return key;
            };
            std::unordered_map<uint32_t, uint32_t> seen;
            // Room for 262,144 entries up front spares the map repeated rehashing during the
            // search.
            seen.reserve(1 << 18);
            std::string a, b;
            for (uint32_t i = 0; a.empty(); ++i) {
                const std::string key = key_of(i);
                // Stores the number instead of the key, which key_of can rebuild once a collision
                // turns up.
                const auto [it, inserted] = seen.emplace(vhash_base_t::hash_key(key.data(), length), i);
                if (!inserted) {
                    a = key_of(it->second);
                    b = key;
                }
            }
            vptrhash_t hash;
            ASSERT_TRUE(put(hash, a, 1));
            // Only a is stored, and b has its length and hash, so nothing but the differing bytes
            // can make this find answer null.
            EXPECT_EQ(find(hash, b), nullptr);
            ASSERT_TRUE(put(hash, b, 2));
            EXPECT_EQ(find(hash, a), p(1));
            EXPECT_EQ(find(hash, b), p(2));
        }
    }
}

TEST(vhash, long_keys_are_told_apart_beyond_the_bytes_kept_in_the_entry)
{
    // Keys around and past the entry's head of 20 bytes that share their first 20 bytes, and
    // one that differs only in its last byte.
    const std::string head(20, 'h');
    // The lengths are 19, 20, 21, 21, 22, 41 and 41, so the list covers keys just below, at and
    // above the 20 bytes, with two pairs of equal length that part only in their last byte.
    const std::string keys[] = {head.substr(0, 19), head, head + "a", head + "b", head + "ab",
                                head + std::string(20, 'x') + "1", head + std::string(20, 'x') + "2"};
    vptrhash_t hash;
    for (uintptr_t i = 0; i < sizeof keys / sizeof keys[0]; ++i) ASSERT_TRUE(put(hash, keys[i], i + 1));
    for (uintptr_t i = 0; i < sizeof keys / sizeof keys[0]; ++i) {
        SCOPED_TRACE(keys[i]);
        EXPECT_EQ(find(hash, keys[i]), p(i + 1));
        char buffer[64];
        // length goes in as the size of the buffer and comes back as the number of bytes written.
        // It has to be set again for each key, or the previous result would limit the next copy.
        unsigned length = sizeof buffer;
        ASSERT_TRUE(hash.ptr2key(p(i + 1), buffer, &length));
        EXPECT_EQ(std::string(buffer, length), keys[i]);
    }
    EXPECT_EQ(find(hash, head + "c"), nullptr);
    EXPECT_EQ(find(hash, head + std::string(20, 'x') + "3"), nullptr);
    // The keys at index 2 and 3 differ only in byte 21. Removing one must return its own pointer,
    // 4, and leave the other in place.
    EXPECT_EQ(hash.remove_key(keys[3].data(), unsigned(keys[3].size())), p(4));
    EXPECT_EQ(find(hash, keys[2]), p(3));
    EXPECT_EQ(find(hash, keys[3]), nullptr);
}

TEST(vhash, put_of_an_existing_key_replaces_the_pointer)
{
    vptrhash_t hash;
    ASSERT_TRUE(put(hash, "truck", 1));
    ASSERT_TRUE(put(hash, "truck", 2));
    EXPECT_EQ(hash.get_count(), 1u);
    // The pointer that comes back is the second one, and the count of 1 shows that the second put
    // reused the entry rather than adding another.
    EXPECT_EQ(hash.remove_key("truck", 5), p(2));
    EXPECT_EQ(hash.get_count(), 0u);
    EXPECT_EQ(hash.remove_key("truck", 5), nullptr);
}

TEST(vhash, keys_come_back_through_entries_and_pointers)
{
    vptrhash_t hash;
    put(hash, "abcdef", 1);
    const vdatalist_node_t* entry = hash.get_first_entry();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(vptrhash_t::entry2ptr(entry), p(1));

    char buffer[16] = {};
    // entry2key refuses a buffer shorter than the key and leaves length as it was. Six bytes are
    // enough for six characters, so no terminating zero is added.
    unsigned length = 5;
    EXPECT_FALSE(vhash_base_t::entry2key(entry, buffer, &length));
    EXPECT_EQ(length, 5u);
    length = 6;
    EXPECT_TRUE(vhash_base_t::entry2key(entry, buffer, &length));
    EXPECT_EQ(std::string(buffer, length), "abcdef");

    std::memset(buffer, 0, sizeof buffer);
    // Unlike entry2key, ptr2key cuts the key to the room given: with 3 bytes it succeeds and
    // returns "abc".
    length = 3;
    EXPECT_TRUE(hash.ptr2key(p(1), buffer, &length));
    EXPECT_EQ(std::string(buffer, length), "abc");
    length = sizeof buffer;
    EXPECT_TRUE(hash.ptr2key(p(1), buffer, &length));
    EXPECT_EQ(length, 6u);
    EXPECT_FALSE(hash.ptr2key(p(2), buffer, &length));
}

TEST(vhash, remove_ptr_removes_the_first_entry_holding_the_pointer)
{
    vptrhash_t hash;
    put(hash, "one", 7);
    put(hash, "two", 7);
    put(hash, "three", 3);
    // Which of "one" and "two" comes first depends on the list order, so the test asks ptr2key for
    // the key instead of assuming one. It relies on ptr2key and remove_ptr both picking the first
    // entry that holds the pointer.
    char first_key[8];
    unsigned length = sizeof first_key;
    ASSERT_TRUE(hash.ptr2key(p(7), first_key, &length));
    ASSERT_TRUE(hash.remove_ptr(p(7)));
    EXPECT_EQ(hash.find(first_key, length), nullptr);
    EXPECT_EQ(hash.get_count(), 2u);
    // The second key still holds 7, so one more removal succeeds and the third finds nothing.
    ASSERT_TRUE(hash.remove_ptr(p(7)));
    EXPECT_FALSE(hash.remove_ptr(p(7)));
    EXPECT_EQ(find(hash, "three"), p(3));
}

TEST(vhash, clear_keeps_the_buckets)
{
    vptrhash_t hash;
    for (int i = 0; i < 200; ++i) put(hash, "key" + std::to_string(i), uintptr_t(i + 1));
    const unsigned buckets = hash.get_bucket_count();
    // 200 keys in 17 buckets would average nearly 12 in each, so the table must have grown;
    // otherwise the comparison after clear would prove little.
    EXPECT_GT(buckets, 17u);
    hash.clear();
    EXPECT_EQ(hash.get_count(), 0u);
    EXPECT_EQ(hash.get_first_entry(), nullptr);
    EXPECT_EQ(hash.get_bucket_count(), buckets);
    // A bucket that still referred to a removed entry would show up in this find, or in the put
    // that reuses the bucket.
    EXPECT_EQ(find(hash, "key5"), nullptr);
    put(hash, "key5", 5);
    EXPECT_EQ(find(hash, "key5"), p(5));
}

TEST(vhash, agrees_with_a_reference_map_through_growth_and_removals)
{
    // A fixed seed gives the same keys and steps in each run, so a failure can be repeated.
    std::mt19937 random(1234);
    vptrhash_t hash;
    std::unordered_map<std::string, uintptr_t> reference;
    for (int round = 0; round < 30000; ++round) {
        std::string key;
        // Lengths run from 0 to 11 and bytes take any value, including zero. The empty key alone
        // turns up in about one round of twelve, which makes sure that replacing and removing
        // existing keys really happens.
        const int length = int(random() % 12);
        for (int i = 0; i < length; ++i) key.push_back(char(random() % 256));
        if (random() % 4 == 0) {
            void* removed = hash.remove_key(key.data(), unsigned(key.size()));
            auto it = reference.find(key);
            // The values start at 1, so null from remove_key can only mean that the key was
            // absent, as in the reference.
            ASSERT_EQ(removed, it == reference.end() ? nullptr : p(it->second));
            if (it != reference.end()) reference.erase(it);
        } else {
            const uintptr_t value = uintptr_t(round + 1);
            ASSERT_TRUE(put(hash, key, value));
            reference[key] = value;
        }
    }
    EXPECT_EQ(hash.get_count(), reference.size());
    for (const auto& [key, value] : reference) ASSERT_EQ(find(hash, key), p(value));
    // Class 5 has 509 buckets, so reaching it shows that the table grew several times during the
    // run.
    EXPECT_GE(hash.get_size_class(), 5);
    expect_buckets_are_runs(hash);
}

TEST(vhash, a_failed_insertion_leaves_the_table_unchanged)
{
    capture_log_t log;
    // Keys that their entries hold, and keys long enough for the key store.
    for (const std::string prefix : {"k", "/def/vehicle/part_number_"}) {
        for (int fail_after = 0; fail_after < 4; ++fail_after) {
            SCOPED_TRACE(prefix + " " + std::to_string(fail_after));
            vptrhash_t hash;
            // Enough keys that the next ones need new pool chunks and, when long, a larger key
            // store.
            for (int i = 0; i < 40; ++i) ASSERT_TRUE(put(hash, prefix + std::to_string(i), uintptr_t(i + 1)));
            std::map<std::string, uintptr_t> stored;
            for (int i = 0; i < 40; ++i) stored[prefix + std::to_string(i)] = uintptr_t(i + 1);
            // Set up after the first forty puts, which must succeed, so that the hook bears on the
            // additional twenty.
            test::vector_hook_t hook(fail_after);
            for (int i = 40; i < 60; ++i) {
                const std::string key = prefix + std::to_string(i);
                // Either outcome is accepted. A put that answers true adds its key to the model,
                // and one that answers false must leave no trace of the key.
                if (put(hash, key, uintptr_t(i + 1))) stored[key] = uintptr_t(i + 1);
                else EXPECT_EQ(find(hash, key), nullptr);
            }
            hook.never_fail();
            EXPECT_EQ(hash.get_count(), stored.size());
            for (const auto& [key, value] : stored) ASSERT_EQ(find(hash, key), p(value));
            expect_buckets_are_runs(hash);
        }
    }
}

TEST(vdatahash, records_stay_at_their_addresses_and_put_returns_the_existing_one)
{
    struct record_t {
        int number;
        char label[12];
    };
    // Declared before the hash, so it is destroyed after it: the hash's destructor clears its
    // entries while their pool still exists.
    bmem_manager_t pool;
    vdatahash_t hash;
    std::string key = "none";
    EXPECT_EQ(hash.put(key.data(), 4), nullptr);  // no pool yet
    EXPECT_EQ(hash.get_count(), 0u);
    ASSERT_TRUE(hash.init_mm(sizeof(record_t), 16, &pool));

    std::map<std::string, record_t*> records;
    for (int i = 0; i < 500; ++i) {
        key = "record" + std::to_string(i);
        record_t* record = static_cast<record_t*>(hash.put(key.data(), unsigned(key.size())));
        ASSERT_NE(record, nullptr);
        // The table does not fill in a new record, so the test writes the number before reading it
        // back below.
        record->number = i;
        records[key] = record;
    }
    EXPECT_GT(hash.get_bucket_count(), 17u);
    for (const auto& [name, record] : records) {
        EXPECT_EQ(hash.find(name.data(), unsigned(name.size())), record);
        // A put of a known key must return the record already there. The number checked next shows
        // that its contents survived too.
        EXPECT_EQ(hash.put(name.data(), unsigned(name.size())), record);
        // Dropping the six letters of "record" leaves the number: "record42" gives 42.
        EXPECT_EQ(record->number, std::stoi(name.substr(6)));
    }
    for (const vdatalist_node_t* entry = hash.get_first_entry(); entry; entry = entry->next) {
        char name[16];
        unsigned length = sizeof name;
        ASSERT_TRUE(vhash_base_t::entry2key(entry, name, &length));
        // For an unknown name the map's operator[] would yield null, which no entry's record
        // equals, so a wrong key fails here as well.
        EXPECT_EQ(vdatahash_t::entry2data(entry), records[std::string(name, length)]);
    }

    EXPECT_TRUE(hash.remove_key("record7", 7));
    EXPECT_FALSE(hash.remove_key("record7", 7));
    EXPECT_EQ(hash.find("record7", 7), nullptr);
    EXPECT_EQ(hash.get_count(), 499u);
    expect_buckets_are_runs(hash);
}
