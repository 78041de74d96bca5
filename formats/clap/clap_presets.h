// The CLAP 1.2 preset interfaces: the preset-discovery factory, through which a host's indexer
// finds presets without an instance (the provider it creates declares locations and, asked about
// each, reports the presets there to a metadata receiver), and the preset-load extensions of
// plug-in and host. Plain C structs; every layout is checked below on the target being built.
#pragma once

#include "formats/clap/clap_abi.h"

namespace mistvale::formats::clap {

// Factory ids are matched as whole strings, so a changed character makes the factory unreachable.
// The entry answers this id and the draft one with the same record.
constexpr const char* CLAP_PRESET_DISCOVERY_FACTORY_ID = "clap.preset-discovery-factory/2";
constexpr const char* CLAP_PRESET_DISCOVERY_FACTORY_ID_COMPAT = "clap.preset-discovery-factory/draft-2";
// The draft id shares its record with the final one, so the struct below has to suit hosts asking
// by either.
constexpr const char* CLAP_EXT_PRESET_LOAD = "clap.preset-load/2";
constexpr const char* CLAP_EXT_PRESET_LOAD_COMPAT = "clap.preset-load.draft/2";

// The kind decides how the location string beside it is read. The provider and the preset loader
// here accept PLUGIN alone, and only with a null location.
enum : std::uint32_t {
    CLAP_PRESET_DISCOVERY_LOCATION_FILE = 0,
    CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN = 1,
};

// Separate bits, so that they can be combined: user content that is also a favorite is 2 | 8 = 10.
enum : std::uint32_t {
    CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT = 1,
    CLAP_PRESET_DISCOVERY_IS_USER_CONTENT = 2,
    CLAP_PRESET_DISCOVERY_IS_DEMO_CONTENT = 4,
    CLAP_PRESET_DISCOVERY_IS_FAVORITE = 8,
};

using clap_timestamp = std::uint64_t;  // seconds since the Unix epoch
// Zero is taken as the marker, so the epoch second itself cannot be given as a real time.
constexpr clap_timestamp CLAP_TIMESTAMP_UNKNOWN = 0;

// Names a plug-in across formats: the id means something only together with its abi, so both have
// to match.
struct clap_universal_plugin_id {
    const char* abi;  // lower case: "clap", "vst3", ...
    const char* id;   // for CLAP the descriptor's id
};

// On a 64-bit target four bytes of padding follow flags and four follow kind, since each precedes
// a pointer: offsets 0, 8, 16 and 24. With 4-byte pointers there is no gap: 0, 4, 8 and 12.
struct clap_preset_discovery_location {
    std::uint32_t flags;
    const char* name;
    std::uint32_t kind;
    const char* location;  // FILE: a path; PLUGIN: null
};

struct clap_preset_discovery_filetype {
    const char* name;
    const char* description;     // may be null
    const char* file_extension;  // without the dot
};

struct clap_preset_discovery_soundpack {
    std::uint32_t flags;
    const char* id;
    const char* name;
    const char* description;
    const char* homepage_url;
    const char* vendor;
    const char* image_path;
    // Needs eight-byte alignment: with 4-byte pointers the fields before it end at 28, and it
    // starts at 32. A 32-bit target that aligned it to four would fail the checks below.
    clap_timestamp release_timestamp;
};

// Filled by the host; called only during a provider's get_metadata, on its thread.
struct clap_preset_discovery_metadata_receiver {
    // The host's own pointer. Each function takes the receiver as its first argument, so the host
    // can get back to its state from here.
    void* receiver_data;
    void(CLAP_ABI* on_error)(const clap_preset_discovery_metadata_receiver* receiver, std::int32_t os_error,
                             const char* error_message);
    // Opens a preset; the calls after it describe that preset until the next begin_preset. The
    // load_key given here is what from_location later receives, so it must be one the plug-in can
    // look up again.
    bool(CLAP_ABI* begin_preset)(const clap_preset_discovery_metadata_receiver* receiver, const char* name,
                                 const char* load_key);  // false: report no more
    // Belongs after a begin_preset that returned true. The provider here passes a struct on its
    // own stack, so the pointer is good only for the length of the call.
    void(CLAP_ABI* add_plugin_id)(const clap_preset_discovery_metadata_receiver* receiver,
                                  const clap_universal_plugin_id* plugin_id);
    void(CLAP_ABI* set_soundpack_id)(const clap_preset_discovery_metadata_receiver* receiver, const char* soundpack_id);
    // The same bits as a location's flags. The provider here never calls this: its declared
    // location already carries the factory-content bit.
    void(CLAP_ABI* set_flags)(const clap_preset_discovery_metadata_receiver* receiver, std::uint32_t flags);
    void(CLAP_ABI* add_creator)(const clap_preset_discovery_metadata_receiver* receiver, const char* creator);
    void(CLAP_ABI* set_description)(const clap_preset_discovery_metadata_receiver* receiver, const char* description);
    // A time that is not known is passed as CLAP_TIMESTAMP_UNKNOWN, as both arguments are always
    // present.
    void(CLAP_ABI* set_timestamps)(const clap_preset_discovery_metadata_receiver* receiver,
                                   clap_timestamp creation_time, clap_timestamp modification_time);
    void(CLAP_ABI* add_feature)(const clap_preset_discovery_metadata_receiver* receiver, const char* feature);
    void(CLAP_ABI* add_extra_info)(const clap_preset_discovery_metadata_receiver* receiver, const char* key,
                                   const char* value);
};

// The id is the key to creation: the host reads it here and hands it back to the factory's create,
// so it must differ between providers.
struct clap_preset_discovery_provider_descriptor {
    clap_version_t clap_version;
    const char* id;
    const char* name;
    const char* vendor;  // may be null
};

// Filled by the plug-in; the host calls it from one thread at a time and ends with destroy.
struct clap_preset_discovery_provider {
    const clap_preset_discovery_provider_descriptor* desc;
    // The plug-in's way back from the record to its own object. The provider here also checks that
    // the object found holds this very record, and refuses the call otherwise.
    void* provider_data;
    // Comes after create and before get_metadata, because the locations the host asks about are
    // declared in here.
    bool(CLAP_ABI* init)(const clap_preset_discovery_provider* provider);
    // Frees the provider together with this record, so the host must not use the pointer
    // afterwards.
    void(CLAP_ABI* destroy)(const clap_preset_discovery_provider* provider);
    // Kind and location repeat a declared location. The provider here returns false for a location
    // that is not its own, but true when the receiver declines the preset, as that is no error.
    bool(CLAP_ABI* get_metadata)(const clap_preset_discovery_provider* provider, std::uint32_t location_kind,
                                 const char* location, const clap_preset_discovery_metadata_receiver* receiver);
    const void*(CLAP_ABI* get_extension)(const clap_preset_discovery_provider* provider, const char* extension_id);
};

// Filled by the host; its declare functions may be called only from inside the provider's init.
struct clap_preset_discovery_indexer {
    // Stands first so that it can be checked before the rest is relied on: create returns null for
    // an incompatible version.
    clap_version_t clap_version;
    const char* name;
    const char* vendor;
    const char* url;
    const char* version;
    void* indexer_data;
    bool(CLAP_ABI* declare_filetype)(const clap_preset_discovery_indexer* indexer,
                                     const clap_preset_discovery_filetype* filetype);
    // The provider here passes a location built on init's stack and ignores the result, so a
    // refusal does not make its init fail.
    bool(CLAP_ABI* declare_location)(const clap_preset_discovery_indexer* indexer,
                                     const clap_preset_discovery_location* location);
    bool(CLAP_ABI* declare_soundpack)(const clap_preset_discovery_indexer* indexer,
                                      const clap_preset_discovery_soundpack* soundpack);
    const void*(CLAP_ABI* get_extension)(const clap_preset_discovery_indexer* indexer, const char* extension_id);
};

// Thread-safe throughout.
struct clap_preset_discovery_factory {
    // Bounds get_descriptor: indexes run from 0 to count - 1, and the factory here answers a
    // larger one with null.
    std::uint32_t(CLAP_ABI* count)(const clap_preset_discovery_factory* factory);
    const clap_preset_discovery_provider_descriptor*(CLAP_ABI* get_descriptor)(
        const clap_preset_discovery_factory* factory, std::uint32_t index);
    // Returns null for an unknown id, an unsuitable indexer or failed allocation. Otherwise the
    // host owns the provider until destroy, and the indexer must live as long, since the provider
    // here keeps its pointer.
    const clap_preset_discovery_provider*(CLAP_ABI* create)(const clap_preset_discovery_factory* factory,
                                                            const clap_preset_discovery_indexer* indexer,
                                                            const char* provider_id);
};

// The plug-in's: main thread; true once the preset is loaded.
struct clap_plugin_preset_load {
    // Takes the kind, location and load_key that discovery reported; the three together pick the
    // preset.
    bool(CLAP_ABI* from_location)(const clap_plugin* plugin, std::uint32_t location_kind, const char* location,
                                  const char* load_key);
};

// The host's: main thread.
struct clap_host_preset_load {
    // Carries the reason for a failed load, which from_location's plain false cannot.
    void(CLAP_ABI* on_error)(const clap_host* host, std::uint32_t location_kind, const char* location,
                             const char* load_key, std::int32_t os_error, const char* msg);
    void(CLAP_ABI* loaded)(const clap_host* host, std::uint32_t location_kind, const char* location,
                           const char* load_key);
};

// The first number is for 8-byte pointers, the second for 4-byte ones: two pointers make 16 or 8.
// A first member gets no offset check, as it is at 0 by definition.
CLAP_CHECK_SIZE(clap_universal_plugin_id, 16, 8);
CLAP_CHECK_OFFSET(clap_universal_plugin_id, id, 8, 4);
CLAP_CHECK_SIZE(clap_preset_discovery_location, 32, 16);
CLAP_CHECK_OFFSET(clap_preset_discovery_location, name, 8, 4);
CLAP_CHECK_OFFSET(clap_preset_discovery_location, kind, 16, 8);
CLAP_CHECK_OFFSET(clap_preset_discovery_location, location, 24, 12);
CLAP_CHECK_SIZE(clap_preset_discovery_filetype, 24, 12);
CLAP_CHECK_OFFSET(clap_preset_discovery_filetype, description, 8, 4);
CLAP_CHECK_OFFSET(clap_preset_discovery_filetype, file_extension, 16, 8);
CLAP_CHECK_SIZE(clap_preset_discovery_soundpack, 64, 40);
CLAP_CHECK_OFFSET(clap_preset_discovery_soundpack, id, 8, 4);
CLAP_CHECK_OFFSET(clap_preset_discovery_soundpack, name, 16, 8);
CLAP_CHECK_OFFSET(clap_preset_discovery_soundpack, description, 24, 12);
CLAP_CHECK_OFFSET(clap_preset_discovery_soundpack, homepage_url, 32, 16);
CLAP_CHECK_OFFSET(clap_preset_discovery_soundpack, vendor, 40, 20);
CLAP_CHECK_OFFSET(clap_preset_discovery_soundpack, image_path, 48, 24);
CLAP_CHECK_OFFSET(clap_preset_discovery_soundpack, release_timestamp, 56, 32);
// Eleven pointers, data and functions alike: 11 * 8 = 88, 11 * 4 = 44. Inserting or reordering a
// member would make the two sides call the wrong functions.
CLAP_CHECK_SIZE(clap_preset_discovery_metadata_receiver, 88, 44);
CLAP_CHECK_OFFSET(clap_preset_discovery_metadata_receiver, on_error, 8, 4);
CLAP_CHECK_OFFSET(clap_preset_discovery_metadata_receiver, begin_preset, 16, 8);
CLAP_CHECK_OFFSET(clap_preset_discovery_metadata_receiver, add_plugin_id, 24, 12);
CLAP_CHECK_OFFSET(clap_preset_discovery_metadata_receiver, set_soundpack_id, 32, 16);
CLAP_CHECK_OFFSET(clap_preset_discovery_metadata_receiver, set_flags, 40, 20);
CLAP_CHECK_OFFSET(clap_preset_discovery_metadata_receiver, add_creator, 48, 24);
CLAP_CHECK_OFFSET(clap_preset_discovery_metadata_receiver, set_description, 56, 28);
CLAP_CHECK_OFFSET(clap_preset_discovery_metadata_receiver, set_timestamps, 64, 32);
CLAP_CHECK_OFFSET(clap_preset_discovery_metadata_receiver, add_feature, 72, 36);
CLAP_CHECK_OFFSET(clap_preset_discovery_metadata_receiver, add_extra_info, 80, 40);
// The version takes 12 bytes, so id starts at 12 with 4-byte pointers but is padded to 16 with
// 8-byte ones: 16 + 3 * 8 = 40, against 12 + 3 * 4 = 24.
CLAP_CHECK_SIZE(clap_preset_discovery_provider_descriptor, 40, 24);
CLAP_CHECK_OFFSET(clap_preset_discovery_provider_descriptor, id, 16, 12);
CLAP_CHECK_OFFSET(clap_preset_discovery_provider_descriptor, name, 24, 16);
CLAP_CHECK_OFFSET(clap_preset_discovery_provider_descriptor, vendor, 32, 20);
CLAP_CHECK_SIZE(clap_preset_discovery_provider, 48, 24);
CLAP_CHECK_OFFSET(clap_preset_discovery_provider, provider_data, 8, 4);
CLAP_CHECK_OFFSET(clap_preset_discovery_provider, init, 16, 8);
CLAP_CHECK_OFFSET(clap_preset_discovery_provider, destroy, 24, 12);
CLAP_CHECK_OFFSET(clap_preset_discovery_provider, get_metadata, 32, 16);
CLAP_CHECK_OFFSET(clap_preset_discovery_provider, get_extension, 40, 20);
// The same padding after the version, then nine pointers: 16 + 72 = 88, or 12 + 36 = 48.
CLAP_CHECK_SIZE(clap_preset_discovery_indexer, 88, 48);
CLAP_CHECK_OFFSET(clap_preset_discovery_indexer, name, 16, 12);
CLAP_CHECK_OFFSET(clap_preset_discovery_indexer, vendor, 24, 16);
CLAP_CHECK_OFFSET(clap_preset_discovery_indexer, url, 32, 20);
CLAP_CHECK_OFFSET(clap_preset_discovery_indexer, version, 40, 24);
CLAP_CHECK_OFFSET(clap_preset_discovery_indexer, indexer_data, 48, 28);
CLAP_CHECK_OFFSET(clap_preset_discovery_indexer, declare_filetype, 56, 32);
CLAP_CHECK_OFFSET(clap_preset_discovery_indexer, declare_location, 64, 36);
CLAP_CHECK_OFFSET(clap_preset_discovery_indexer, declare_soundpack, 72, 40);
CLAP_CHECK_OFFSET(clap_preset_discovery_indexer, get_extension, 80, 44);
CLAP_CHECK_SIZE(clap_preset_discovery_factory, 24, 12);
CLAP_CHECK_OFFSET(clap_preset_discovery_factory, get_descriptor, 8, 4);
CLAP_CHECK_OFFSET(clap_preset_discovery_factory, create, 16, 8);
CLAP_CHECK_SIZE(clap_plugin_preset_load, 8, 4);
CLAP_CHECK_SIZE(clap_host_preset_load, 16, 8);
CLAP_CHECK_OFFSET(clap_host_preset_load, loaded, 8, 4);

}  // namespace mistvale::formats::clap
