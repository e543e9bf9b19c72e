// The packet classes with their defaults and unit files, the seven-slot arrays and the
// global packets with their arrays.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/render/packets/global_packets.h"
#include "packet_world.h"
#include "zxcore/testing/capture_log.h"
#include "zxcore/testing/memory_file.h"
#include "zxcore/units/unit_bank.h"
#include "zxcore/units/unit_system.h"
#include "zxcore/units/unit_text_load.h"
#include "zxcore/units/unit_text_save.h"

namespace zelvo {
namespace {

using packets = packet_world;

// The report that array element access logs for a bad index; pp_ref_array_t::set triggers it on
// purpose for a slot at or past the count.
const char* const BOUNDARY = "[array_t] boundary check failed - index overflow";

// The floats of an attribute of unit (its row's type gives how many).
std::vector<float> attribute_floats(const unit_base_t* unit, const char* name)
{
    // Looks the attribute up by name in the unit's own descriptor, so a base class pointer is
    // enough to read it.
    const unit_attribute_t* row = unit_system_t::get_attribute_descriptor(unit->get_descriptor(), string(name));
    if (!row) return {};
    // The row's offset counts bytes from the start of the unit, hence the step through uint8_t
    // before the pointer becomes one to floats.
    const float* first = reinterpret_cast<const float*>(reinterpret_cast<const uint8_t*>(unit) + row->offset);
    unsigned n = 0;
    switch (row->type) {
    case UNIT_ATTR_REAL:
        n = 1;
        break;
    case UNIT_ATTR_VEC3:
        n = 3;
        break;
    case UNIT_ATTR_VEC4:
        n = 4;
        break;
    case UNIT_ATTR_MAT4:
        n = 16;
        break;
    case UNIT_ATTR_BOOL:
        // A bool does not have the layout of a float, so it is read as what it is and turned into
        // 1 or 0 for the same list comparison.
        return {*reinterpret_cast<const bool*>(first) ? 1.0f : 0.0f};
    default:
        // A type not handled here gives an empty list, which near_all rejects by size against a
        // non-empty expected value.
        return {};
    }
    return std::vector<float>(first, first + n);
}

// The callers wrap the result in an owner_ptr_t, which releases the unit at the end of its scope.
unit_base_t* create(const unit_descriptor_t& descriptor)
{
    return unit_system_t::create_unit(unit_system_t::get_default(), descriptor);
}

TEST_F(packets, a_new_packet_of_each_class_has_its_defaults)
{
    const std::vector<float> I = floats(identity());
    // One row for each attribute checked. The pp_ classes repeat some attributes of their vek4pp_
    // bases to show that the derived constructors keep the inherited defaults.
    const struct {
        const unit_descriptor_t* descriptor;
        const char* attribute;
        std::vector<float> value;
    } cases[] = {
        {&vek4pp_model_u::unit_descriptor, "matrix", I},
        {&vek4pp_scene_light_u::unit_descriptor, "ambient", {0, 0, 0, 0}},
        {&vek4pp_scene_light_u::unit_descriptor, "diffuse", {0.7f, 0.7f, 0.7f, 0}},
        {&vek4pp_scene_light_u::unit_descriptor, "specular", {0.3f, 0.3f, 0.3f, 0}},
        {&vek4pp_scene_light_u::unit_descriptor, "es_direction", {0, -1, 0, 0}},
        {&vek4pp_scene_light_u::unit_descriptor, "environment", {1, 1, 1, 1}},
        {&vek4pp_truck_light_u::unit_descriptor, "ambient", {0, 0, 0, 0}},
        {&vek4pp_truck_light_u::unit_descriptor, "diffuse", {0.5f, 0.5f, 0.5f, 0}},
        {&vek4pp_truck_light_u::unit_descriptor, "specular", {0.1f, 0.1f, 0.1f, 0}},
        {&vek4pp_truck_light_u::unit_descriptor, "position", {0, 0, 0, 1}},
        {&vek4pp_truck_light_u::unit_descriptor, "spot_direction", {0, 0, -1}},
        {&vek4pp_truck_light_u::unit_descriptor, "spot_exponent", {1}},
        {&vek4pp_truck_light_u::unit_descriptor, "attenuation", {1, 1, 0}},
        {&vek4pp_paint_u::unit_descriptor, "color", {0.2f, 0.9f, 0.2f, 1}},
        {&vek4pp_paint_u::unit_descriptor, "use_color", {0}},
        {&vek4pp_texcoordinate_u::unit_descriptor, "matrix", I},
        {&vek4pp_texcoordinate_u::unit_descriptor, "gen_matrix", I},
        {&drypp_texprojection_u::unit_descriptor, "gen_matrix", I},
        {&ui_packet_u::unit_descriptor, "projection", I},
        {&pp_scene_light_u::unit_descriptor, "diffuse", {0.7f, 0.7f, 0.7f, 0}},
        {&pp_scene_light_u::unit_descriptor, "es_direction", {0, -1, 0, 0}},
        {&pp_truck_light_u::unit_descriptor, "position", {0, 0, 0, 1}},
        {&pp_truck_light_u::unit_descriptor, "attenuation", {1, 1, 0}},
        {&pp_projection_u::unit_descriptor, "gen_matrix", I},
    };
    for (const auto& c : cases) {
        // Names the failing row, such as the class name followed by ".diffuse", since all rows
        // share the same assertions.
        SCOPED_TRACE(std::string(c.descriptor->name->c_str()) + "." + c.attribute);
        owner_ptr_t<unit_base_t> unit(create(*c.descriptor));
        ASSERT_TRUE(unit);
        EXPECT_TRUE(near_all(attribute_floats(unit.get(), c.attribute), c.value));
    }

    // What is no attribute: the truck light's cut-off as its light description reads it,
    // and the world-space inputs of the following packets.
    owner_ptr_t<pp_truck_light_u> truck(static_cast<pp_truck_light_u*>(create(pp_truck_light_u::unit_descriptor)));
    EXPECT_EQ(truck->as_light().spot_cutoff, 90.0f);
    EXPECT_EQ(truck->as_light().spot_exponent, 1.0f);
    // The world position starts one unit up while the eye-space position in the table starts at
    // the origin: creating a light does not yet convert one into the other.
    EXPECT_TRUE(near_all(floats(truck->world_position), {0, 1, 0, 1}));
    EXPECT_TRUE(near_all(floats(truck->world_spot_direction), {0, -1, 0}));
    owner_ptr_t<pp_scene_light_u> light(static_cast<pp_scene_light_u*>(create(pp_scene_light_u::unit_descriptor)));
    EXPECT_TRUE(near_all(floats(light->world_direction), {0, -1, 0}));
    // The raw pointer is checked because get also answers null for a light that is gone; a null
    // raw pointer shows that no master was stored.
    EXPECT_EQ(light->master.get_raw(), nullptr);
    EXPECT_EQ(light->blend_target.get_raw(), nullptr);
    EXPECT_EQ(light->intensity, 1.0f);
    EXPECT_EQ(light->target_intensity, 1.0f);
    EXPECT_EQ(light->blend_elapsed, 0.0f);
    EXPECT_FALSE(light->is_blending());
    owner_ptr_t<pp_projection_u> projection(static_cast<pp_projection_u*>(create(pp_projection_u::unit_descriptor)));
    EXPECT_TRUE(near_all(floats(projection->world_projection), floats(identity())));
}

TEST_F(packets, a_paint_packet_saved_to_a_unit_file_reads_back_equal)
{
    owner_ptr_t<vek4pp_paint_u> paint(static_cast<vek4pp_paint_u*>(create(vek4pp_paint_u::unit_descriptor)));
    // All four values are sums of powers of two, so they are exact as floats and can be compared
    // for equality after the trip through text. They and use_color differ from the class defaults,
    // so a packet that was created but not filled would fail.
    paint->color = vec4_t(0.125f, 0.5f, 0.75f, 0.25f);
    paint->use_color = true;
    memory_file_t file;
    {
        // The inner block ends the writer's life before the file is read.
        unit_save_t writer(file, UNIT_TRAVERSE_OWNED);
        writer.add(paint.get());
        ASSERT_TRUE(writer.save(UNIT_PAYLOAD_TEXT));
    }
    // The text payload is searched for the class name, and the whole text is printed if a later
    // check fails.
    const std::string text(file.bytes.begin(), file.bytes.end());
    EXPECT_NE(text.find("vek4pp_paint"), std::string::npos) << text;
    // Reading starts from the same position that writing moved, so it is set back to the start.
    file.position = 0;
    // The reader creates its units in the default unit system, where SetUp registered the packet
    // classes.
    unit_load_t reader(file, *unit_system_t::get_default());
    owner_ptr_t<unit_base_t> loaded(reader.load_tree_generic());
    ASSERT_TRUE(loaded) << text;
    // Has to hold before the cast below, which does not check the class itself.
    ASSERT_EQ(loaded->get_descriptor(), &vek4pp_paint_u::unit_descriptor);
    const auto* read = static_cast<const vek4pp_paint_u*>(loaded.get());
    EXPECT_EQ(floats(read->color), floats(paint->color));
    EXPECT_TRUE(read->use_color);
}

TEST_F(packets, a_new_array_holds_the_seven_globals_in_slot_order_and_refuses_slot_7)
{
    // Taken as a base line because the global arrays already refer to the camera; only the
    // difference made by the local array matters.
    const uint16_t camera_refs = pp_global_camera->get_ref_count();
    {
        pp_array_t array;
        const unit_base_t* expected[] = {pp_global_camera.get(),       pp_global_model.get(),
                                         pp_global_fog.get(),          pp_global_scene_light.get(),
                                         pp_global_truck_light.get(),  pp_global_paint.get(),
                                         pp_global_texcoordinate.get()};
        ASSERT_EQ(array.get_count(), 7u);
        // Compares addresses, so a second packet of the right class would not pass for the global.
        for (unsigned i = 0; i < 7; ++i) EXPECT_EQ(array[i], expected[i]) << "slot " << i;
        EXPECT_EQ(pp_global_camera->get_ref_count(), camera_refs + 1);

        capture_log_t log;
        // Slot 7 is the first past the count. The refusal comes before a reference is taken or a
        // slot is written, so the count stays 7.
        EXPECT_FALSE(array.set(7, pp_global_fog.get()));
        EXPECT_TRUE(log.contains(BOUNDARY, message_t::TYPE_ERROR));
        EXPECT_EQ(array.get_count(), 7u);

        // Assignment moves the references: the new packet gains one, the old one loses it.
        const uint16_t fog_refs = pp_global_fog->get_ref_count();
        // Both counts are read just before the assignment, after the array has taken its own
        // reference to the default fog.
        const uint16_t fixed_refs = pp_global_fixed_fog->get_ref_count();
        EXPECT_TRUE(array.set(PP_SLOT_FOG, pp_global_fixed_fog.get()));
        EXPECT_EQ(array[PP_SLOT_FOG], pp_global_fixed_fog.get());
        // Down by the array's reference only; the global pointer and the global arrays still hold
        // the packet.
        EXPECT_EQ(pp_global_fog->get_ref_count(), fog_refs - 1);
        EXPECT_EQ(pp_global_fixed_fog->get_ref_count(), fixed_refs + 1);
        EXPECT_TRUE(array.set_truck_light(pp_global_unlit_truck_light.get()));
        EXPECT_EQ(array[PP_SLOT_TRUCK_LIGHT], pp_global_unlit_truck_light.get());
    }
    // The block's end ran the array's destructor, which releases what each slot holds at that
    // time. The camera slot was not replaced, so its count returns to the base line.
    EXPECT_EQ(pp_global_camera->get_ref_count(), camera_refs) << "the array's references went with it";
}

TEST_F(packets, a_truck_light_is_refused_by_an_array_without_its_slot)
{
    pp_array_t array;
    // Brings the count from 7 to 0 while the capacity stays 7, so that a shorter array can be
    // built in the same object.
    array.release_all();
    // Four appends fill slots 0 to 3, which makes slot 4, the truck light's, the first one past
    // the count. The same packet may fill several slots, since each append takes its own
    // reference.
    for (int k = 0; k < 4; ++k) ASSERT_TRUE(array.append_ref(pp_global_fog.get()));
    const uint16_t light_refs = pp_global_truck_light->get_ref_count();
    capture_log_t log;
    // The check in set is against the count, not the capacity: slot 4 is refused although there is
    // storage for it.
    EXPECT_FALSE(array.set_truck_light(pp_global_truck_light.get()));
    EXPECT_TRUE(log.contains(BOUNDARY, message_t::TYPE_ERROR));
    EXPECT_EQ(array.get_count(), 4u);
    // A reference taken before the refusal would never be given back, and would show here as a
    // count one higher.
    EXPECT_EQ(pp_global_truck_light->get_ref_count(), light_refs) << "nothing written";
}

TEST_F(packets, new_packets_of_an_array_take_their_slots_or_leave_the_array_unchanged)
{
    pp_array_t array;
    // The helper hands the packet over without a smart pointer, so it goes straight into an owner.
    owner_ptr_t<vek4pp_model_u> model(pp_array_new_model_packet(&array));
    ASSERT_TRUE(model);
    EXPECT_EQ(array[PP_SLOT_MODEL], model.get());
    // The array needs its own reference, because the caller may let go of the packet while the
    // slot still points at it.
    EXPECT_EQ(model->get_ref_count(), 2u) << "the owner's and the array's";
    EXPECT_TRUE(model->is_owned());

    // Set before the new light exists, and unlike the class default of 0.7, so the check below can
    // only succeed if the colours came from the master.
    pp_global_scene_light->diffuse = vec4_t(0.4f, 0.2f, 0.1f, 1.0f);
    owner_ptr_t<pp_scene_light_u> light(pp_array_new_scene_light(&array));
    ASSERT_TRUE(light);
    EXPECT_EQ(array[PP_SLOT_SCENE_LIGHT], light.get());
    // A new scene light follows the global one, so it is a slave and refuses a direction of its
    // own.
    EXPECT_EQ(light->master.get(), pp_global_scene_light.get());
    // set_master refreshes at once for another light; the new light's intensity is 1, so the
    // master's colour arrives unscaled.
    EXPECT_TRUE(near_all(floats(light->diffuse), {0.4f, 0.2f, 0.1f, 1.0f})) << "it followed the sun at once";

    owner_ptr_t<vek4pp_paint_u> paint(pp_array_new_paint_packet(&array));
    ASSERT_TRUE(paint);
    EXPECT_EQ(array[PP_SLOT_PAINT], paint.get());

    // Classes that cannot be made: the helpers answer null and the slots keep what they had.
    unit_bank_t& bank = unit_system_t::get_default()->get_bank();
    // A fresh array with the global defaults in its slots, against which the failed calls are
    // checked.
    pp_array_t plain;
    capture_log_t quiet;
    // The helpers create by class name, so once a class is out of the bank they get no packet and
    // return before set is reached.
    for (const unit_descriptor_t* d :
         {&vek4pp_model_u::unit_descriptor, &pp_scene_light_u::unit_descriptor, &vek4pp_paint_u::unit_descriptor})
        ASSERT_TRUE(bank.unregister_class(*d));
    EXPECT_FALSE(pp_array_new_model_packet(&plain));
    EXPECT_FALSE(pp_array_new_scene_light(&plain));
    EXPECT_FALSE(pp_array_new_paint_packet(&plain));
    // A null array is answered before a packet is created, whatever the bank holds.
    EXPECT_FALSE(pp_array_new_model_packet(nullptr));
    // The slots still hold the global defaults: a failed creation must not empty a slot or drop
    // its reference.
    EXPECT_EQ(plain[PP_SLOT_MODEL], pp_global_model.get());
    EXPECT_EQ(plain[PP_SLOT_SCENE_LIGHT], pp_global_scene_light.get());
    EXPECT_EQ(plain[PP_SLOT_PAINT], pp_global_paint.get());
    // Puts the classes back so that the bank is again as SetUp left it.
    for (const unit_descriptor_t* d :
         {&vek4pp_model_u::unit_descriptor, &pp_scene_light_u::unit_descriptor, &vek4pp_paint_u::unit_descriptor})
        bank.register_class(*d);
}

TEST_F(packets, the_global_arrays_change_the_slots_they_name)
{
    const unit_base_t* defaults[] = {pp_global_camera.get(),       pp_global_model.get(),       pp_global_fog.get(),
                                     pp_global_scene_light.get(),  pp_global_truck_light.get(), pp_global_paint.get(),
                                     pp_global_texcoordinate.get()};
    // Each row lists only the slots that differ from the defaults. For "tunnel" that is slot 3,
    // and the other six must still be the plain globals.
    const struct {
        const char* name;
        const pp_array_t* array;
        std::vector<std::pair<unsigned, const unit_base_t*>> changed;
    } cases[] = {
        {"default", pp_array_default, {}},
        {"unlit", pp_array_unlit, {{4, pp_global_unlit_truck_light.get()}}},
        {"tunnel", pp_array_tunnel, {{3, pp_global_tunnel_light.get()}}},
        {"eye_space", pp_array_eye_space, {{0, pp_global_eye_camera.get()}, {4, pp_global_unlit_truck_light.get()}}},
        {"fixed_light",
         pp_array_fixed_light,
         {{2, pp_global_fixed_fog.get()},
          {3, pp_global_fixed_scene_light.get()},
          {4, pp_global_fixed_truck_light.get()}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Stops the test here, because the next lines go through the pointer.
        ASSERT_NE(c.array, nullptr);
        ASSERT_EQ(c.array->get_count(), 7u);
        for (unsigned slot = 0; slot < 7; ++slot) {
            // Starts from the default and lets a matching row entry override it, so an unexpected
            // change in an unlisted slot fails as well.
            const unit_base_t* expected = defaults[slot];
            for (const auto& change : c.changed)
                if (change.first == slot) expected = change.second;
            EXPECT_EQ((*c.array)[slot], expected) << "slot " << slot;
        }
    }
    ASSERT_NE(pp_array_view, nullptr);
    // This array has just two slots, camera and model, so the slot constants from PP_SLOT_FOG up
    // do not apply to it.
    ASSERT_EQ(pp_array_view->get_count(), 2u);
    EXPECT_EQ((*pp_array_view)[0], pp_global_view_camera.get());
    EXPECT_EQ((*pp_array_view)[1], pp_global_model.get());
}

TEST_F(packets, the_globals_are_fifteen_packets_with_their_set_up)
{
    // The expected descriptors are those of the exact class. A vek4pp_scene_light_u in place of a
    // pp_scene_light_u would fail, although it has the same packet attributes.
    const struct {
        const char* name;
        const unit_base_t* packet;
        const unit_descriptor_t* descriptor;
    } cases[] = {
        {"camera", pp_global_camera.get(), &pp_camera_u::unit_descriptor},
        {"model", pp_global_model.get(), &vek4pp_model_u::unit_descriptor},
        {"fog", pp_global_fog.get(), &pp_fog_u::unit_descriptor},
        {"scene_light", pp_global_scene_light.get(), &pp_scene_light_u::unit_descriptor},
        {"truck_light", pp_global_truck_light.get(), &pp_truck_light_u::unit_descriptor},
        {"paint", pp_global_paint.get(), &vek4pp_paint_u::unit_descriptor},
        {"texcoordinate", pp_global_texcoordinate.get(), &vek4pp_texcoordinate_u::unit_descriptor},
        {"sky_camera", pp_global_sky_camera.get(), &pp_camera_u::unit_descriptor},
        {"eye_camera", pp_global_eye_camera.get(), &pp_camera_u::unit_descriptor},
        {"view_camera", pp_global_view_camera.get(), &pp_camera_u::unit_descriptor},
        {"fixed_fog", pp_global_fixed_fog.get(), &pp_fog_u::unit_descriptor},
        {"fixed_scene_light", pp_global_fixed_scene_light.get(), &pp_scene_light_u::unit_descriptor},
        {"fixed_truck_light", pp_global_fixed_truck_light.get(), &pp_truck_light_u::unit_descriptor},
        {"tunnel_light", pp_global_tunnel_light.get(), &pp_scene_light_u::unit_descriptor},
        {"unlit_truck_light", pp_global_unlit_truck_light.get(), &pp_truck_light_u::unit_descriptor},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.packet, nullptr);
        EXPECT_EQ(c.packet->get_descriptor(), c.descriptor);
        EXPECT_TRUE(c.packet->is_owned());
    }
    const pp_scene_light_u* tunnel = pp_global_tunnel_light.get();
    // Being its own master makes the tunnel light a master and not a slave: it keeps its own
    // colours and accepts a direction.
    EXPECT_EQ(tunnel->master.get(), tunnel);
    EXPECT_TRUE(near_all(floats(tunnel->ambient), {0.9f, 0.62f, 0.11f, 1.0f}));
    EXPECT_TRUE(near_all(floats(tunnel->diffuse), {0, 0, 0, 0}));
    EXPECT_TRUE(near_all(floats(tunnel->specular), {0, 0, 0, 0}));
    EXPECT_TRUE(near_all(floats(tunnel->environment), {1, 1, 1, 1}));
    EXPECT_TRUE(near_all(floats(tunnel->world_direction), {0, -1, 0}));
    // No camera placement is applied in this test, so the eye-space direction reads the same as
    // the world direction, with w 0.
    EXPECT_TRUE(near_all(floats(tunnel->es_direction), {0, -1, 0, 0}));
    EXPECT_EQ(pp_global_scene_light->master.get(), pp_global_scene_light.get());
    // Without a master it is a free light. Changes to the sun's colours do not reach it, though a
    // refresh with null still recomputes its eye-space direction.
    EXPECT_EQ(pp_global_fixed_scene_light->master.get_raw(), nullptr);
    const pp_truck_light_u* unlit = pp_global_unlit_truck_light.get();
    // With ambient, diffuse and specular all zero this packet fills the truck light slot without
    // adding light.
    for (const vec4_t* colour : {&unlit->ambient, &unlit->diffuse, &unlit->specular})
        EXPECT_TRUE(near_all(floats(*colour), {0, 0, 0, 0}));
    // The fixed truck light still has the diffuse default of its class, unlike the unlit one.
    EXPECT_TRUE(near_all(floats(pp_global_fixed_truck_light->diffuse), {0.5f, 0.5f, 0.5f, 0}));
}

TEST_F(packets, a_second_create_replaces_the_globals_and_destroy_leaves_no_packet_alive)
{
    std::vector<unit_base_t*> first;
    // Collects the current globals with one extra reference each. It is called once for each set,
    // since the global pointers change in between. The casts give the list a single element type.
    const auto hold_all = [](std::vector<unit_base_t*>* held) {
        for (unit_base_t* p :
             {(unit_base_t*)pp_global_camera.get(), (unit_base_t*)pp_global_model.get(),
              (unit_base_t*)pp_global_fog.get(), (unit_base_t*)pp_global_scene_light.get(),
              (unit_base_t*)pp_global_truck_light.get(), (unit_base_t*)pp_global_paint.get(),
              (unit_base_t*)pp_global_texcoordinate.get(), (unit_base_t*)pp_global_sky_camera.get(),
              (unit_base_t*)pp_global_eye_camera.get(), (unit_base_t*)pp_global_view_camera.get(),
              (unit_base_t*)pp_global_fixed_fog.get(), (unit_base_t*)pp_global_fixed_scene_light.get(),
              (unit_base_t*)pp_global_fixed_truck_light.get(), (unit_base_t*)pp_global_tunnel_light.get(),
              (unit_base_t*)pp_global_unlit_truck_light.get()}) {
            p->add_ref();  // keeps the memory to look at after the packet died
            held->push_back(p);
        }
    };
    hold_all(&first);
    pp_array_t mine;  // an array of an object, made from the first globals

    // Creating again ends the life of the first set, even of packets that are still referenced:
    // the references keep the memory, not the packet alive.
    ASSERT_TRUE(create_global_packets());
    for (unit_base_t* p : first) EXPECT_FALSE(p->is_alive()) << p->get_descriptor()->name->c_str();
    // The first camera's memory is still held, so a new camera cannot have been given the same
    // address and the comparison is meaningful.
    EXPECT_NE(pp_global_camera.get(), first[0]);
    // The new sun has to follow itself; a master left over from the first set would be a dead
    // light.
    EXPECT_EQ(pp_global_scene_light->master.get(), pp_global_scene_light.get());
    EXPECT_NE(pp_array_default, nullptr);
    EXPECT_EQ((*pp_array_default)[0], pp_global_camera.get());
    // The slot still points at the dead camera. An object's array is not updated when the globals
    // are replaced, so its owner has to fill it anew.
    EXPECT_EQ(mine[0], first[0]) << "an object's array keeps what it refers to";

    std::vector<unit_base_t*> second;
    hold_all(&second);
    // From here on only the references taken by hold_all and by the local array keep packets in
    // memory.
    destroy_global_packets();
    for (unit_base_t* p : second) EXPECT_FALSE(p->is_alive()) << p->get_descriptor()->name->c_str();
    // The arrays are plain pointers, so they have to be reset to null or they would point at
    // deleted memory.
    for (auto* global :
         {&pp_array_default, &pp_array_unlit, &pp_array_tunnel, &pp_array_eye_space, &pp_array_fixed_light})
        EXPECT_EQ(*global, nullptr);
    EXPECT_EQ(pp_array_view, nullptr);
    EXPECT_FALSE(pp_global_camera);
    EXPECT_FALSE(pp_global_tunnel_light);
    // Gives back the references from hold_all, one for each entry.
    for (unit_base_t* p : second) unit_base_t::release_link(p);
    // The array holds seven packets of the first set; without this they would outlive the clean-up
    // below and the scene light would still be listed.
    mine.release_all();
    for (unit_base_t* p : first) unit_base_t::release_link(p);
    // Has to follow the releases, because a packet that is still referenced is not deleted.
    unit_system_t::clean_garbage();
    // A light leaves the list in its destructor, not in destroy, so an empty list proves that the
    // memory went and not just the life.
    EXPECT_EQ(pp_scene_light_u::first(), nullptr) << "every scene light was deleted";
}

TEST_F(packets, create_answers_false_when_a_global_cannot_be_made)
{
    unit_bank_t& bank = unit_system_t::get_default()->get_bank();
    // SetUp has already made a full set of globals; this makes one class unavailable for the
    // second creation.
    ASSERT_TRUE(bank.unregister_class(vek4pp_paint_u::unit_descriptor));
    capture_log_t log;
    EXPECT_FALSE(create_global_packets());
    EXPECT_TRUE(log.contains("vek4pp_paint", message_t::TYPE_ERROR));
    // The paint of the first set must not linger in the global pointer when its replacement fails.
    EXPECT_FALSE(pp_global_paint);
    // One failure does not stop the others: the camera and the arrays are made all the same.
    ASSERT_TRUE(pp_global_camera);
    ASSERT_NE(pp_array_default, nullptr);
    // append_ref counts a null packet as a slot, so the texture coordinates after it keep slot 6
    // instead of moving down to 5.
    EXPECT_EQ((*pp_array_default)[PP_SLOT_PAINT], nullptr) << "the slot of a global not made stays empty";
    EXPECT_EQ((*pp_array_default)[PP_SLOT_CAMERA], pp_global_camera.get());
    // Restores the bank before TearDown, which then destroys the incomplete set.
    bank.register_class(vek4pp_paint_u::unit_descriptor);
}

}  // namespace
}  // namespace zelvo
