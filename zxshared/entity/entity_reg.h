// The entity class registry.
//
// Entities are created by class name. Every module that defines entity classes fills one
// record per class (its name, and for each side, server and client, the size of an entity,
// a factory that constructs one in place and a function that destroys it in place) and
// registers it at start-up; the structure loader and block cloning create entities from
// the records. Records are kept in registration order; a name registered twice is found
// as its first record.
//
// Every entity that exists holds one lock on the shared library's guard process
// (zxshared_dl_lock), so the library stays loaded while any of them lives.
//
//   static const entity_reg_t button_class = entity_reg_of<ui_button_t>("ui.comp.button");
//   entity_register(&button_class);
#pragma once

#include <cstddef>
#include <new>

#include "zxshared/entity/entity_base.h"

namespace zelvo {

class vptrlist_t;

// Constructs an entity of the class at place; the entity, or null on failure.
typedef entity_base_t* (*entity_factory_fn)(void* place);

// One class record. The registering module owns it and keeps it alive while registered.
// A class that exists on one side only has size 0 and null functions on the other.
struct entity_reg_t {
    const char* name;  // such as "ui.comp.button"
    uint32_t reserved;
    uint32_t server_size;  // bytes of an entity in a server block
    entity_factory_fn server_factory;
    entity_destroy_fn server_destroy;
    uint32_t client_size;  // bytes of an entity in a client block
    entity_factory_fn client_factory;
    entity_destroy_fn client_destroy;
};

// Prepares the registry's list and its node pool; called by the library's start-up.
void entity_reg_init();
// Empties the list; called by the library's shutdown.
void entity_reg_shutdown();
// Appends the record (null is ignored). Duplicates are not checked.
void entity_register(const entity_reg_t* record);
// The first record of exactly that name (case-sensitive), or null.
const entity_reg_t* entity_get_struct(const char* name);
// The registry: record pointers in registration order.
const vptrlist_t* entity_list_structs();

// Creates an entity of the class at place: locks the library's guard, constructs the
// entity with the server or the client factory, stores the side's destroy function in it
// and calls its post_create. Null, with the lock given back, when the class has no
// factory for that side or the factory fails.
entity_base_t* entity_create(const entity_reg_t* record, bool server, void* place);
// The same by class name; an unknown name logs
// "[entity_reg] can't create entity - class '%s' not found!" and answers null.
entity_base_t* entity_create(const char* name, bool server, void* place);
// pre_destructor, then the entity's destroy function with place, then unlocks the
// library's guard. Null is ignored.
void entity_destroy(entity_base_t* entity, void* place);

// Factories and destroy functions for a class T.
template <class T>
entity_base_t* entity_construct_in_place(void* place)
{
    return ::new (place) T();
}

template <class T>
void entity_destroy_in_place(entity_base_t* entity, void*)
{
    static_cast<T*>(entity)->~T();
}

// The record of a class that exists on both sides with the same type.
template <class T>
constexpr entity_reg_t entity_reg_of(const char* name)
{
    return entity_reg_t{name,
                        0,
                        static_cast<uint32_t>(sizeof(T)),
                        &entity_construct_in_place<T>,
                        &entity_destroy_in_place<T>,
                        static_cast<uint32_t>(sizeof(T)),
                        &entity_construct_in_place<T>,
                        &entity_destroy_in_place<T>};
}

// The record of a class that exists only on the client side.
template <class T>
constexpr entity_reg_t entity_reg_client_of(const char* name)
{
    return entity_reg_t{name,
                        0,
                        0,
                        nullptr,
                        nullptr,
                        static_cast<uint32_t>(sizeof(T)),
                        &entity_construct_in_place<T>,
                        &entity_destroy_in_place<T>};
}

}  // namespace zelvo
