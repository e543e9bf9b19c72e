// Parameter packets as units: defaults, creation by name, cloning, reading values at their
// attribute offsets, and a holder written to a unit text file and read back.
#include <gtest/gtest.h>

#include "zxcore/collections/owner_ptr.h"
#include "zxcore/files/file.h"
#include "zxcore/files/fs.h"
#include "zxcore/files/ufs.h"
#include "zxcore/geometry/projection.h"
#include "zxcore/testing/capture_log.h"
#include "zxcore/testing/temp_dir.h"
#include "zxcore/units/unit_bank.h"
#include "zxcore/units/unit_system.h"
#include "zxcore/units/unit_text_load.h"
#include "zxcore/units/unit_text_save.h"
#include "zxshared/render/parameter_packet.h"

namespace zelvo {
namespace {

// Checks parameter packets through the unit system that creates, describes, clones and stores
// them. The fixture registers the packet classes in a bank, builds a system on it for each test,
// and tears the system down after collecting garbage. Units are made by descriptor or by name, and
// tests discard the ones they made. Cloning and the file round trip start from the same sample
// holder and use the same slot-by-slot comparison.
const mat4_t IDENTITY = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};

// Compares exactly, without a tolerance, so a value that lost digits on its way through text is
// reported as different.
bool same(const vec4_t& a, const vec4_t& b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }

class parameter_packet_t : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The classes go into the bank before the system is built on it; if that fails, the test
        // stops here.
        ASSERT_TRUE(parameter_packet_register_classes(bank));
        system = new unit_system_t(bank);
        ASSERT_TRUE(system->is_usable());
    }
    void TearDown() override
    {
        // Discarded units are collected while the system they were created in still exists, hence
        // before the delete.
        unit_system_t::clean_garbage();
        delete system;
    }

    template <class T>
    T* make()
    {
        // The cast is unchecked; it holds because the unit is created from T's own descriptor.
        return static_cast<T*>(system->create_unit(T::unit_descriptor));
    }

    // A holder owning a fog packet, a camera packet and an empty slot, with values that
    // differ from the defaults.
    parameter_packet_holder_u* make_holder()
    {
        parameter_packet_holder_u* holder = make<parameter_packet_holder_u>();
        pp_fog_u* fog = make<pp_fog_u>();
        pp_camera_u* camera = make<pp_camera_u>();
        // Values such as 0.1 and 1/3 have no exact binary form, so the text file must carry enough
        // digits to restore the same floats.
        fog->fog_data = vec4_t(0.1f, 0.25f, 1.0f / 3.0f, 0.004f);
        // The elements run from -3 to 4.5 in steps of 0.5, all different, so a swapped or
        // transposed element shows up.
        for (unsigned i = 0; i < 16; ++i) camera->matrix.m[i] = float(i) * 0.5f - 3.0f;
        camera->matrix_inv.m[5] = -7.0f;
        EXPECT_TRUE(holder->append_value(row(holder, "packets"), ~0u, static_cast<unit_base_t*>(fog)));
        EXPECT_TRUE(holder->append_value(row(holder, "packets"), ~0u, static_cast<unit_base_t*>(camera)));
        // The typed null makes a third, empty slot, which cloning and saving have to keep in
        // place.
        EXPECT_TRUE(holder->append_value(row(holder, "packets"), ~0u, static_cast<unit_base_t*>(nullptr)));
        return holder;
    }

    static const unit_attribute_t* row(const unit_base_t* unit, const char* name)
    {
        const unit_attribute_t* r = unit_system_t::get_attribute_descriptor(unit->get_descriptor(), name);
        // An unknown name records a failure but does not stop the test, and the null is returned
        // to the caller.
        EXPECT_NE(r, nullptr) << name;
        return r;
    }

    // Whether two holders own packets of the same classes and values, slot by slot, and
    // none of them shared.
    static void expect_equal_copies(const parameter_packet_holder_u* a, const parameter_packet_holder_u* b)
    {
        // Equal counts are required first, because the loop indexes both arrays by the count of
        // the first.
        ASSERT_EQ(a->packets.count, b->packets.count);
        for (unsigned i = 0; i < a->packets.count; ++i) {
            SCOPED_TRACE(i);
            const unit_base_t* p = a->packets.data[i];
            const unit_base_t* q = b->packets.data[i];
            if (!p) {
                EXPECT_EQ(q, nullptr);
                continue;
            }
            ASSERT_NE(q, nullptr);
            // Equal addresses would mean that the holders share a packet instead of each having
            // its own.
            EXPECT_NE(p, q);
            // The casts below rely on both packets having the same class, so a mismatch ends the
            // comparison.
            ASSERT_EQ(p->get_descriptor(), q->get_descriptor());
            if (p->get_descriptor() == &pp_fog_u::unit_descriptor) {
                EXPECT_TRUE(same(static_cast<const pp_fog_u*>(p)->fog_data, static_cast<const pp_fog_u*>(q)->fog_data));
            } else {
                // Whatever is not fog is taken for a camera. This holds for the sample holder; a
                // packet of another class added there needs its own branch.
                const pp_camera_u* c = static_cast<const pp_camera_u*>(p);
                const pp_camera_u* d = static_cast<const pp_camera_u*>(q);
                EXPECT_EQ(c->projection, d->projection);
                EXPECT_EQ(c->matrix, d->matrix);
                EXPECT_EQ(c->matrix_inv, d->matrix_inv);
            }
        }
    }

    unit_bank_t bank;
    unit_system_t* system = nullptr;
};

TEST_F(parameter_packet_t, new_packets_hold_their_defaults)
{
    pp_camera_u* camera = make<pp_camera_u>();
    ASSERT_NE(camera, nullptr);
    mat4_t projection;
    r_frustum_projection_matrix(&projection, rect_t{0.0f, 4.0f, 0.0f, 3.0f}, 0.1f, 500.0f, 60.0f);
    EXPECT_EQ(camera->projection, projection);
    EXPECT_EQ(camera->matrix, IDENTITY);
    EXPECT_EQ(camera->matrix_inv, IDENTITY);

    pp_fog_u* fog = make<pp_fog_u>();
    ASSERT_NE(fog, nullptr);
    EXPECT_TRUE(same(fog->fog_data, vec4_t(0.8f, 0.2f, 0.2f, 0.0f)));

    parameter_packet_holder_u* holder = make<parameter_packet_holder_u>();
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->packets.count, 0u);
    for (unit_base_t* unit : {static_cast<unit_base_t*>(camera), static_cast<unit_base_t*>(fog),
                              static_cast<unit_base_t*>(holder)})
        unit_base_t::discard(unit);
}

TEST_F(parameter_packet_t, classes_are_created_by_name_except_the_abstract_and_unregistered_ones)
{
    struct case_t {
        const char* name;
        // Null here means that creation must fail. A null error text in the next field means that
        // no error may be logged, even when creation fails, as for the unregistered
        // parameter_packet.
        const unit_descriptor_t* made;
        const char* error;
    };
    const case_t cases[] = {
        {"parameter_packet_holder", &parameter_packet_holder_u::unit_descriptor, nullptr},
        {"pp_camera", &pp_camera_u::unit_descriptor, nullptr},
        {"pp_fog", &pp_fog_u::unit_descriptor, nullptr},
        {"pp_model", nullptr, "Attempt to instantiate abstract unit type."},
        {"parameter_packet", nullptr, nullptr},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        capture_log_t log;
        unit_base_t* unit = system->create_unit(string(c.name));
        if (c.made) {
            ASSERT_NE(unit, nullptr);
            EXPECT_EQ(unit->get_descriptor(), c.made);
            // The holder is the one class in the table that is not itself a packet, so it is let
            // through by name.
            EXPECT_TRUE(unit_system_t::inherits_from(c.made, &parameter_packet_u::unit_descriptor) ||
                        c.made == &parameter_packet_holder_u::unit_descriptor);
            unit_base_t::discard(unit);
        } else {
            EXPECT_EQ(unit, nullptr);
        }
        if (c.error)
            EXPECT_TRUE(log.contains(c.error, message_t::TYPE_ERROR));
        else
            EXPECT_EQ(log.count(message_t::TYPE_ERROR), 0u);
    }
}

// A model packet of the game's kind that does not clone itself.
class plain_model_packet_t : public pp_model_u {
public:
    using pp_model_u::pp_model_u;
};

TEST_F(parameter_packet_t, cloning_an_abstract_model_packet_is_refused_with_its_message)
{
    // Built with new because the unit system refuses to create the abstract class. The subclass
    // has no clone of its own, so the call below reaches the inherited one, which logs and returns
    // null.
    plain_model_packet_t* model = new plain_model_packet_t(system);
    ASSERT_NE(model, nullptr);
    capture_log_t log;
    EXPECT_EQ(model->clone(), nullptr);
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 1u);
    EXPECT_TRUE(log.contains("Can not clone instance of abstract class pp_model_u.", message_t::TYPE_ERROR));
    unit_base_t::discard(model);
}

TEST_F(parameter_packet_t, a_holder_clone_owns_clones_of_its_packets)
{
    parameter_packet_holder_u* holder = make_holder();
    unit_base_t* copy = holder->clone();
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->get_descriptor(), &parameter_packet_holder_u::unit_descriptor);
    parameter_packet_holder_u* cloned = static_cast<parameter_packet_holder_u*>(copy);
    expect_equal_copies(holder, cloned);
    EXPECT_TRUE(cloned->packets.data[0]->is_owned());

    // Destroying the original leaves the clone's packets alive.
    unit_base_t::discard(holder);
    // Collects the discarded holder before the checks, so that they are made once the original is
    // gone.
    unit_system_t::clean_garbage();
    EXPECT_TRUE(cloned->packets.data[0]->is_alive());
    EXPECT_TRUE(cloned->packets.data[1]->is_alive());
    unit_base_t::discard(cloned);
}

TEST_F(parameter_packet_t, a_pass_reads_each_value_at_its_attribute_offset)
{
    pp_camera_u* camera = make<pp_camera_u>();
    pp_fog_u* fog = make<pp_fog_u>();
    struct case_t {
        const unit_base_t* packet;
        const char* name;
        const void* member;
    };
    const case_t cases[] = {
        {camera, "projection", &camera->projection},
        {camera, "matrix", &camera->matrix},
        {camera, "matrix_inv", &camera->matrix_inv},
        {fog, "fog_data", &fog->fog_data},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        const unit_attribute_t* r = row(c.packet, c.name);
        ASSERT_NE(r, nullptr);
        // The offset counts bytes from the start of the unit, so adding it to the packet's address
        // must land exactly on the member.
        EXPECT_EQ(reinterpret_cast<const unsigned char*>(c.packet) + r->offset, c.member);
    }
    EXPECT_EQ(row(camera, "projection")->type, UNIT_ATTR_MAT4);
    EXPECT_EQ(row(fog, "fog_data")->type, UNIT_ATTR_VEC4);
    unit_base_t::discard(camera);
    unit_base_t::discard(fog);
}

// A fresh native folder mounted at "/pp" in the tree; unmounted and removed at destruction.
class mounted_folder_t {
public:
    mounted_folder_t() : device_(ufs_mount(FS_DEVICE_DIRECTORY, folder_.path().c_str(), "/pp", false, 100)) {}
    // The body runs before the members are destroyed, so the device is unmounted while its folder
    // still exists.
    ~mounted_folder_t() { ufs_unmount(device_); }
    bool ok() const { return device_ != nullptr; }

private:
    // Declared before the device because members are initialised in declaration order, and the
    // mount needs this folder's path.
    test::temp_dir_t folder_{"zx_pp"};
    ufs_device_t* device_;
};

TEST_F(parameter_packet_t, a_holder_saved_to_a_unit_file_reads_back_equal)
{
    mounted_folder_t folder;
    ASSERT_TRUE(folder.ok());
    parameter_packet_holder_u* holder = make_holder();
    {
        file_t* file = fs_create("/pp/holder.kvi", FS_TYPE_TREE);
        ASSERT_NE(file, nullptr);
        unit_save_t writer(*file, UNIT_TRAVERSE_OWNED);
        // Only the holder is added; its packets have to reach the file through the traversal of
        // owned units.
        writer.add(holder);
        EXPECT_TRUE(writer.save(UNIT_PAYLOAD_TEXT));
        delete file;
    }
    file_t* file = fs_open("/pp/holder.kvi", FS_TYPE_TREE);
    ASSERT_NE(file, nullptr);
    capture_log_t log;
    unit_load_t reader(*file, *system);
    // The loaded tree belongs to this pointer, while the original holder has to be discarded by
    // hand at the end.
    owner_ptr_t<unit_base_t> root = reader.load_tree_generic();
    delete file;
    // The empty slot must load without an error too.
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 0u);
    ASSERT_NE(root.get(), nullptr);
    ASSERT_EQ(root->get_descriptor(), &parameter_packet_holder_u::unit_descriptor);
    expect_equal_copies(holder, static_cast<parameter_packet_holder_u*>(root.get()));
    unit_base_t::discard(holder);
}

}  // namespace
}  // namespace zelvo
