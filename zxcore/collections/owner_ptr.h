// The owning pointer of units.
//
// `owner_ptr_t<T>` holds one unit of the unit system, or null. While it holds a unit the
// unit carries, on behalf of this holder, one reference and the owned flag. Dropping the
// held unit (reset, destruction, adopting another) destroys it: the unit's `destroy` runs
// and the reference goes, which queues the unit on the garbage list when it was the last.
//
// A function that hands an owned unit back returns `owner_ptr_t<T>::ret_t`: the unit
// travels without a reference and without the owned flag (its count may be 0 in flight),
// and the receiver must take it into an owner or reference it otherwise.
//
// The pointer does not see the unit base itself; it uses these members of T (the unit
// base provides them):
//   bool is_alive() const;          // the alive flag (0x80 of the flag byte)
//   void set_owned(bool owned);     // sets or clears the owned flag (0x40)
//   void add_ref();                 // reference count + 1
//   void release_ref();             // count - 1; at 0 the unit goes to the garbage list
//   void release_ref_no_garbage();  // count - 1, never queued (ownership changes hands)
//   void destroy();                 // the unit's destroy operation (virtual slot 1)
#pragma once

#include <utility>

namespace zelvo {

// A unit on its way from a function to its next owner, handed over without a reference of
// its own and with the owned flag cleared. Move-only; taking it empties it.
template <class T>
class [[nodiscard]] owner_ret_t {
public:
    owner_ret_t() = default;
    explicit owner_ret_t(T* unit) : unit_(unit) {}
    owner_ret_t(owner_ret_t&& other) noexcept : unit_(other.unit_) { other.unit_ = nullptr; }
    // A returned unit of a derived class.
    template <class U>
    owner_ret_t(owner_ret_t<U>&& other) noexcept : unit_(other.detach()) {}
    owner_ret_t& operator=(owner_ret_t&& other) noexcept
    {
        if (&other != this) {
            unit_ = other.unit_;
            other.unit_ = nullptr;
        }
        return *this;
    }
    owner_ret_t(const owner_ret_t&) = delete;
    owner_ret_t& operator=(const owner_ret_t&) = delete;

    T* get() const { return unit_; }
    explicit operator bool() const { return unit_ != nullptr; }
    // Gives the unit to the caller (who takes it over without a reference) and empties this.
    T* detach()
    {
        T* unit = unit_;
        unit_ = nullptr;
        return unit;
    }

private:
    T* unit_ = nullptr;
};

// The owner of one unit of class T (a unit class, see the member list above). Not
// copyable: assignment from another owner moves the unit over.
template <class T>
class owner_ptr_t {
public:
    typedef owner_ret_t<T> ret_t;

    owner_ptr_t() = default;
    // Adopts unit (see operator=(T*)).
    explicit owner_ptr_t(T* unit) { *this = unit; }
    // Takes a returned unit.
    owner_ptr_t(ret_t&& returned) { take(returned.detach()); }
    // Takes over another owner's unit as it is (reference and flag move with it).
    owner_ptr_t(owner_ptr_t&& other) noexcept : unit_(other.unit_) { other.unit_ = nullptr; }
    owner_ptr_t(const owner_ptr_t&) = delete;
    // Destroys the held unit and drops its reference.
    ~owner_ptr_t() { drop(); }

    // Adopt: destroys the held unit, then holds unit, setting its owned flag and adding a
    // reference. Adopting the unit already held changes nothing.
    owner_ptr_t& operator=(T* unit)
    {
        if (unit == unit_) return *this;
        drop();
        unit_ = nullptr;
        take(unit);
        return *this;
    }
    // Move: src gives its unit up when it is alive (owned flag cleared, reference dropped
    // without garbage handling) and this holds it (flag set, reference added), so the count
    // ends where it started; the unit held before is destroyed. A dead unit of src is not
    // taken: its reference is dropped and src and this end empty. Moving onto itself changes
    // nothing.
    owner_ptr_t& operator=(owner_ptr_t& src)
    {
        if (&src == this) return *this;
        T* taken = src.give_up();
        drop();
        unit_ = nullptr;
        take(taken);
        return *this;
    }
    owner_ptr_t& operator=(owner_ptr_t&& src) { return *this = src; }
    // Takes a returned unit; the unit held before is destroyed.
    owner_ptr_t& operator=(ret_t&& returned)
    {
        T* unit = returned.detach();
        if (unit == unit_) {
            if (unit) unit->set_owned(true);
            return *this;
        }
        drop();
        unit_ = nullptr;
        take(unit);
        return *this;
    }

    // Gives up ownership without destroying: an alive unit loses the owned flag and this
    // holder's reference (without garbage handling, even at 0) and is handed out; a dead
    // unit's reference is dropped and null is handed out. The owner becomes null.
    ret_t release() { return ret_t(give_up()); }
    T* release_ptr() { return give_up(); }

    // Destroys the held unit, drops its reference and becomes null.
    void reset()
    {
        drop();
        unit_ = nullptr;
    }

    T* get() const { return unit_; }
    T* operator->() const { return unit_; }
    T& operator*() const { return *unit_; }
    explicit operator bool() const { return unit_ != nullptr; }

private:
    void take(T* unit)
    {
        unit_ = unit;
        if (!unit) return;
        unit->set_owned(true);
        unit->add_ref();
    }

    void drop()
    {
        if (!unit_) return;
        unit_->destroy();
        unit_->release_ref();
    }

    T* give_up()
    {
        T* unit = unit_;
        unit_ = nullptr;
        if (!unit) return nullptr;
        if (!unit->is_alive()) {
            // Already destroyed: this holder's reference is the only thing left to give back.
            unit->release_ref();
            return nullptr;
        }
        unit->set_owned(false);
        unit->release_ref_no_garbage();
        return unit;
    }

    T* unit_ = nullptr;
};

}  // namespace zelvo
