// Transform nodes: hierarchies of placements recomputed lazily after changes.
#include <vector>

#include "geometry_test_support.h"
#include "zxcore/geometry/matrix_node.h"
#include "zxcore/geometry/placement_node.h"
#include "zxcore/math/rotation.h"
#include "zxcore/testing/capture_log.h"

namespace zelvo {
namespace {

using namespace geometry_test;

::testing::AssertionResult near_placement(const placement_t& expected, const placement_t& got,
                                          float tolerance = 1e-5f)
{
    // The position is checked first, so a failure there returns the message of near_vec and the
    // rotations are not compared.
    const ::testing::AssertionResult position = near_vec(expected.position, got.position, tolerance);
    if (!position) return position;
    const quat_t& a = expected.rotation;
    const quat_t& b = got.rotation;
    // A quaternion and its negation stand for the same rotation, so b is flipped to the side of a
    // before comparing. With a = (1, 0, 0, 0) and b = (-1, 0, 0, 0) the dot product is -1, the
    // sign becomes -1 and the differences are 0.
    const float sign = a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z < 0 ? -1.0f : 1.0f;
    // The comparison is strict, so a tolerance of 0 accepts equal components. Callers pass 0 where
    // a value must come through without any arithmetic.
    if (std::fabs(a.w - sign * b.w) > tolerance || std::fabs(a.x - sign * b.x) > tolerance ||
        std::fabs(a.y - sign * b.y) > tolerance || std::fabs(a.z - sign * b.z) > tolerance)
        return ::testing::AssertionFailure() << "rotation (" << a.w << ", " << a.x << ", " << a.y << ", " << a.z
                                             << ") vs (" << b.w << ", " << b.x << ", " << b.y << ", " << b.z << ")";
    return ::testing::AssertionSuccess();
}

// The absolute placement of a chain, composed by hand: the parent's placement applied to
// the child's.
placement_t compose(const placement_t& parent, const placement_t& child)
{
    // The child's position is given in the parent's axes, so it is turned before the parent's
    // position is added. With the fixture's root at (10, 0, 0) turned 90 degrees about Y, the
    // child's (0, 0, -2) becomes (-2, 0, 0) and lands at (8, 0, 0).
    return placement_t(parent.position + normal_rotate(child.position, parent.rotation),
                       parent.rotation * child.rotation);
}

// Follows the first-child and next-sibling links until null, so the result keeps the order of the
// list. The tests compare that order as well as the membership; a leaf gives an empty vector.
std::vector<const placement_node_t*> children_of(const placement_node_t& n)
{
    std::vector<const placement_node_t*> out;
    for (const placement_node_t* c = n.get_first_child(); c; c = c->get_next_sibling()) out.push_back(c);
    return out;
}

// A root with a child and a grandchild, each placed off the origin and turned.
class hierarchy_fixture_t : public ::testing::Test {
protected:
    hierarchy_fixture_t()
    {
        // The three rotations are about different axes, so multiplying them in the wrong order
        // gives a different result. No absolute placement is read here, which leaves the nodes
        // stale when a test starts.
        root.set_relative(placement_t(vec3_t(10, 0, 0), axis_angle(0, 1, 0, 90)));
        child.set_parent(&root);
        child.set_relative(placement_t(vec3_t(0, 0, -2), axis_angle(1, 0, 0, 30)));
        grandchild.set_parent(&child);
        grandchild.set_relative(placement_t(vec3_t(1, 1, 0), axis_angle(0, 0, 1, -45)));
    }

    // Works from the relative placements at the time of the call, so it stays right after a test
    // changes a node. It reads no absolute placement and therefore does not trigger the
    // recomputation under test.
    placement_t expected_grandchild() const
    {
        return compose(compose(root.get_relative(), child.get_relative()), grandchild.get_relative());
    }

    // Members are destroyed in reverse order of declaration: the grandchild first, then the child,
    // then the root.
    placement_node_t root, child, grandchild;
};

TEST_F(hierarchy_fixture_t, absolute_placements_compose_along_the_chain)
{
    EXPECT_EQ(placement_node_t::STATE_STALE, grandchild.get_state());
    EXPECT_TRUE(near_placement(expected_grandchild(), grandchild.get_absolute()));
    EXPECT_EQ(placement_node_t::STATE_ABSOLUTE, grandchild.get_state());
    EXPECT_EQ(placement_node_t::STATE_ABSOLUTE, child.get_state()) << "the chain was computed on the way";
    EXPECT_EQ(placement_node_t::STATE_ABSOLUTE, root.get_state());
    // A point of the grandchild lands where the three placements put it in turn.
    const vec3_t local(0.5f, -2, 3);
    const vec3_t by_chain = root.get_relative().from_local_space(
        child.get_relative().from_local_space(grandchild.get_relative().from_local_space(local)));
    // The tolerance is wider than the default because the two sides round differently: one applies
    // three placements in turn, the other a single composed one.
    EXPECT_TRUE(near_vec(by_chain, grandchild.get_absolute().from_local_space(local), 1e-4f));
}

TEST_F(hierarchy_fixture_t, changing_an_ancestor_makes_the_subtree_stale_and_recomputes_lazily)
{
    // Brings the whole chain up to date first. The fixture leaves the nodes stale, so without this
    // read the checks below would pass even if the change of the root reached nobody.
    grandchild.get_absolute();
    root.set_relative(placement_t(vec3_t(-3, 4, 5), axis_angle(1, 1, 0, 120)));
    EXPECT_EQ(placement_node_t::STATE_STALE, root.get_state());
    EXPECT_EQ(placement_node_t::STATE_STALE, child.get_state());
    EXPECT_EQ(placement_node_t::STATE_STALE, grandchild.get_state());
    EXPECT_TRUE(near_placement(expected_grandchild(), grandchild.get_absolute()));

    // Changing the middle node leaves the root valid.
    child.set_relative(placement_t(vec3_t(7, 0, 0), quat_t()));
    // The root became valid again through the read of the grandchild above. Staleness travels down
    // from the changed node and not up to its parent.
    EXPECT_EQ(placement_node_t::STATE_ABSOLUTE, root.get_state());
    EXPECT_EQ(placement_node_t::STATE_STALE, grandchild.get_state());
    EXPECT_TRUE(near_placement(expected_grandchild(), grandchild.get_absolute()));
}

TEST_F(hierarchy_fixture_t, set_absolute_places_the_node_exactly)
{
    const placement_t wanted(vec3_t(3, -1, 8), axis_angle(0.3f, 1, -0.2f, 70));
    // The node has to store a relative placement that gives the wanted one when composed with the
    // parent. Its rotation is the inverse of the parent's absolute rotation times the wanted one;
    // the factors in the other order would give another rotation.
    grandchild.set_absolute(wanted);
    EXPECT_TRUE(near_placement(wanted, grandchild.get_absolute(), 1e-4f))
        << "the rotation too, although the parent's rotation does not commute with it";
    // And the node keeps that place relative to its parent when the parent moves.
    const placement_t before = grandchild.get_relative();
    root.set_relative(placement_t(vec3_t(0, 0, 0), quat_t()));
    // Moving the root must not write to the relative placement of a descendant, hence the
    // tolerance of 0.
    EXPECT_TRUE(near_placement(before, grandchild.get_relative(), 0));

    // Without a parent there is nothing to convert, so the placement has to come back exactly.
    placement_node_t lone;
    lone.set_absolute(wanted);
    EXPECT_TRUE(near_placement(wanted, lone.get_absolute(), 0));
}

TEST_F(hierarchy_fixture_t, reparenting_and_child_lists)
{
    placement_node_t second, third;
    second.set_parent(&root);
    third.set_parent(&root);
    EXPECT_EQ((std::vector<const placement_node_t*>{&third, &second, &child}), children_of(root))
        << "new children go to the head";

    // Both nodes are read so that neither is stale. The next call then shows that setting the same
    // parent again invalidates the node but not the parent.
    root.get_absolute();
    third.get_absolute();
    third.set_parent(&root);
    EXPECT_EQ(placement_node_t::STATE_STALE, third.get_state());
    EXPECT_EQ(placement_node_t::STATE_ABSOLUTE, root.get_state());
    EXPECT_EQ((std::vector<const placement_node_t*>{&third, &second, &child}), children_of(root))
        << "the same parent keeps the order";

    // Takes second out of the middle of root's list, which must link third directly to child, and
    // puts it at the head of child's list in front of grandchild.
    second.set_parent(&child);
    EXPECT_EQ((std::vector<const placement_node_t*>{&third, &child}), children_of(root));
    EXPECT_EQ((std::vector<const placement_node_t*>{&second, &grandchild}), children_of(child));
    child.set_parent(nullptr);
    EXPECT_EQ(nullptr, child.get_parent());
    EXPECT_EQ(nullptr, child.get_next_sibling());
    EXPECT_EQ((std::vector<const placement_node_t*>{&third}), children_of(root));
    EXPECT_TRUE(near_placement(child.get_relative(), child.get_absolute(), 0)) << "a root's absolute is its own";
    // Detach before the fixture's nodes go.
    second.set_parent(nullptr);
    third.set_parent(nullptr);
}

TEST_F(hierarchy_fixture_t, loops_are_refused)
{
    // Declared before the calls so that it catches the error each refused call reports.
    capture_log_t log;
    // The root is the grandchild's ancestor through child, so the check has to look further up
    // than the direct parent. The next call is the shortest loop, a node as its own parent.
    EXPECT_FALSE(root.set_parent(&grandchild));
    EXPECT_FALSE(child.set_parent(&child));
    EXPECT_EQ(2u, log.count(message_t::TYPE_ERROR));
    // A refused call leaves the existing links as they were.
    EXPECT_EQ(nullptr, root.get_parent());
    EXPECT_EQ(&child, grandchild.get_parent());
    // Assigning a node its own descendant's place would also close a loop.
    root = grandchild;
    // The assignment takes over the relative placement but not the parent, so the root stays a
    // root and its absolute placement equals the grandchild's relative one.
    EXPECT_EQ(nullptr, root.get_parent());
    EXPECT_TRUE(near_placement(grandchild.get_relative(), root.get_absolute(), 0));
    EXPECT_TRUE(near_placement(compose(compose(root.get_relative(), child.get_relative()), grandchild.get_relative()),
                               grandchild.get_absolute()));
}

TEST_F(hierarchy_fixture_t, destroying_a_node_turns_its_children_into_roots)
{
    // Allocated on the heap so that it can be destroyed while its children are still alive.
    placement_node_t* middle = new placement_node_t;
    middle->set_parent(&root);
    middle->set_relative(placement_t(vec3_t(0, 5, 0), quat_t()));
    placement_node_t a, b;
    a.set_parent(middle);
    b.set_parent(middle);
    // Makes the node valid, so that the stale state seen after the deletion must come from the
    // deletion.
    a.get_absolute();
    delete middle;
    EXPECT_EQ(nullptr, a.get_parent());
    EXPECT_EQ(nullptr, a.get_next_sibling());
    EXPECT_EQ(nullptr, b.get_parent());
    EXPECT_EQ(placement_node_t::STATE_STALE, a.get_state());
    EXPECT_EQ((std::vector<const placement_node_t*>{&child}), children_of(root)) << "unlinked from its parent";
    // The relative placement was never set, so as a root the node is back at the default
    // placement. Under middle it stood at (10, 5, 0), turned with the root.
    EXPECT_TRUE(near_placement(placement_t(), a.get_absolute(), 0));
}

TEST_F(hierarchy_fixture_t, copies_join_the_same_parent)
{
    // The source is made valid first, which shows that the copy starts stale instead of taking
    // over the state.
    grandchild.get_absolute();
    placement_node_t copy(grandchild);
    EXPECT_EQ(&child, copy.get_parent());
    EXPECT_EQ(placement_node_t::STATE_STALE, copy.get_state());
    EXPECT_EQ(&copy, child.get_first_child());
    EXPECT_TRUE(near_placement(grandchild.get_absolute(), copy.get_absolute()));

    placement_node_t other;
    placement_node_t kid;
    kid.set_parent(&other);
    // Here other takes the parent and the relative placement of child but not its children. The
    // kid already below other now follows the new place.
    other = child;
    EXPECT_EQ(&root, other.get_parent());
    EXPECT_EQ(&kid, other.get_first_child()) << "the assigned node keeps its children";
    EXPECT_TRUE(near_placement(compose(child.get_absolute(), kid.get_relative()), kid.get_absolute()));
    copy.set_parent(nullptr);
    kid.set_parent(nullptr);
    other.set_parent(nullptr);
}

TEST_F(hierarchy_fixture_t, move_to_hands_over_the_place_and_the_children)
{
    placement_node_t sibling;
    sibling.set_parent(&root);  // root's children: sibling, child
    placement_node_t replacement, its_child;
    its_child.set_parent(&replacement);
    const placement_t before = grandchild.get_absolute();

    child.move_to(&replacement);
    EXPECT_EQ(&root, replacement.get_parent());
    // The replacement takes the exact slot of child, here the last one. Joining through set_parent
    // would have put it at the head, before sibling.
    EXPECT_EQ((std::vector<const placement_node_t*>{&sibling, &replacement}), children_of(root));
    EXPECT_EQ(&replacement, grandchild.get_parent());
    EXPECT_EQ(nullptr, its_child.get_parent()) << "the replacement's own children became roots";
    EXPECT_EQ(nullptr, child.get_parent());
    EXPECT_EQ(nullptr, child.get_first_child());
    EXPECT_EQ(nullptr, child.get_next_sibling());
    // The absolute placement is unchanged because the replacement took over the relative placement
    // of child along with its parent.
    EXPECT_TRUE(near_placement(before, grandchild.get_absolute()));

    // Reading through the new node: a change of it reaches the former child.
    replacement.set_relative(placement_t(vec3_t(0, 100, 0), quat_t()));
    EXPECT_EQ(placement_node_t::STATE_STALE, grandchild.get_state());
    EXPECT_TRUE(near_placement(compose(compose(root.get_relative(), replacement.get_relative()),
                                       grandchild.get_relative()),
                               grandchild.get_absolute()));
    sibling.set_parent(nullptr);
    grandchild.set_parent(nullptr);
    replacement.set_parent(nullptr);
}

TEST(matrix_node, matrix_is_computed_on_first_read_and_cached)
{
    matrix_node_t root;
    // A new node without a parent starts with a valid absolute placement. Reading the matrix takes
    // it one state further, and a change drops it back to stale.
    EXPECT_EQ(placement_node_t::STATE_ABSOLUTE, root.get_state());
    EXPECT_EQ(identity_matrix(), root.get_matrix());
    EXPECT_EQ(placement_node_t::STATE_MATRIX, root.get_state());

    matrix_node_t child;
    child.set_parent(&root);
    child.set_relative(placement_t(vec3_t(1, 2, 3), axis_angle(0, 0, 1, 90)));
    root.set_relative(placement_t(vec3_t(0, -5, 0), axis_angle(1, 0, 0, 45)));
    EXPECT_EQ(placement_node_t::STATE_STALE, child.get_state());
    // This is a reference to the matrix stored in the node, not a copy. A later recomputation of
    // child's matrix would show through m, so the comparisons below do not read child's matrix
    // again after the move.
    const mat4_t& m = child.get_matrix();
    EXPECT_EQ(placement_node_t::STATE_MATRIX, child.get_state());
    EXPECT_EQ(placement_node_t::STATE_ABSOLUTE, root.get_state()) << "the parent's placement, not its matrix";
    // The origin checks the translation alone; the other two points also check the rotation.
    for (const vec3_t& p : {vec3_t(0, 0, 0), vec3_t(1, 0, 0), vec3_t(-2, 3, 0.5f)})
        EXPECT_TRUE(near_vec(child.get_absolute().from_local_space(p), transform_point(m, p), 1e-5f));
    EXPECT_EQ(&m, &child.get_matrix()) << "the cache";

    matrix_node_t copy(child);
    EXPECT_EQ(m, copy.get_matrix());
    matrix_node_t moved;
    child.move_to(&moved);
    EXPECT_EQ(&root, moved.get_parent());
    EXPECT_TRUE(near_matrix(m, moved.get_matrix()));
    copy.set_parent(nullptr);
    moved.set_parent(nullptr);
}

}  // namespace
}  // namespace zelvo
