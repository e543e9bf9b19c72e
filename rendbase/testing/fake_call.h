// The call record of the recording fakes.
//
// Every operation called on a fake driver, device, context or drawable is appended to its
// call list as a fake_call_t: the operation's name and its arguments, copied at the time
// of the call, so the caller's records may change or die afterwards. Numbers (integers,
// floats, booleans as 0 and 1) go to values in argument order; pointers to objects that
// are not copied (items, contexts, buffers, windows) to objects; the record a pointer
// argument points at (a viewport, a stream description, fog, uniform values) to record,
// byte for byte; a text argument to text.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace zelvo {

struct fake_call_t {
    std::string name;
    std::vector<double> values;
    std::vector<const void*> objects;
    std::vector<uint8_t> record;  // empty for a null record pointer
    bool takes_record = false;    // the operation takes a record pointer
    bool has_record = false;      // ... and it was not null
    std::string text;

    // The name with the values, as "blend_func(1, 0)"; a null record shows as "null" among
    // them ("fog(null)"), a text in quotes.
    std::string to_string() const;

    // The copied record as a T (T must be the record's type).
    template <class T>
    T record_as() const
    {
        static_assert(std::is_trivially_copyable_v<T>);
        T out{};
        if (record.size() == sizeof(T)) std::memcpy(static_cast<void*>(&out), record.data(), sizeof(T));
        return out;
    }
};

// A fake's calls, oldest first.
class fake_call_log_t {
public:
    fake_call_t& add(const char* name);
    template <class T>
    fake_call_t& add_record(const char* name, const T* pointer)
    {
        fake_call_t& call = add(name);
        call.takes_record = true;
        call.has_record = pointer != nullptr;
        if (pointer) {
            const uint8_t* bytes = reinterpret_cast<const uint8_t*>(pointer);
            call.record.assign(bytes, bytes + sizeof(T));
        }
        return call;
    }

    // Every call's to_string, in order.
    std::vector<std::string> strings() const;
    // The calls named name.
    unsigned count(const std::string& name) const;
    // The last call named name, or null.
    const fake_call_t* last(const std::string& name) const;
    void clear() { calls.clear(); }

    std::vector<fake_call_t> calls;
};

}  // namespace zelvo
