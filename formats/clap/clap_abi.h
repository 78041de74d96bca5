// The CLAP 1.2 binary interface, core part: the version, the entry record and the plug-in
// factory, the descriptor, the plug-in and host records, the process record with its audio
// buffers and event lists, and the streams the state travels through. Plain C structs of data
// and function pointers; every layout is checked below on the target being built.
#pragma once

#include <cstddef>
#include <cstdint>

// Every function pointer that crosses the boundary uses the C calling convention; on 32-bit
// Windows that must be said explicitly.
#if defined(_WIN32) && !defined(_WIN64)
#define CLAP_ABI __cdecl
#else
#define CLAP_ABI
#endif

namespace mistvale::formats::clap {

using clap_id = std::uint32_t;
// The value that stands for no id, so no real port or parameter may use it.
constexpr clap_id CLAP_INVALID_ID = 0xFFFFFFFFu;

struct clap_version {
    std::uint32_t major;
    std::uint32_t minor;
    std::uint32_t revision;
};
using clap_version_t = clap_version;  // for the records' fields, which carry the struct's own name

// The interface version we are written for; a host or plug-in of major 1 or later is compatible.
constexpr clap_version_t CLAP_VERSION = {1, 2, 0};

// Only the major number decides: 1.0.0 and 2.3.1 pass, 0.9.0 does not.
constexpr bool clapVersionIsCompatible(const clap_version_t& v)
{
    return v.major >= 1;
}

// The library's way in: the host calls init first, asks get_factory for a factory by id, and calls
// deinit last. The untyped result is cast to the record that the id stands for, so an unknown id
// must give null.
struct clap_plugin_entry {
    clap_version_t clap_version;
    bool(CLAP_ABI* init)(const char* plugin_path);
    void(CLAP_ABI* deinit)();
    const void*(CLAP_ABI* get_factory)(const char* factory_id);
};

// Declared ahead because the factory's signatures name them by pointer before their definitions.
struct clap_host;
struct clap_plugin;
struct clap_plugin_descriptor;

// To be compared by content, not by address: host and plug-in are separate binaries, each with its
// own copy of the string.
constexpr const char* CLAP_PLUGIN_FACTORY_ID = "clap.plugin-factory";

struct clap_plugin_factory {
    std::uint32_t(CLAP_ABI* get_plugin_count)(const clap_plugin_factory* factory);
    const clap_plugin_descriptor*(CLAP_ABI* get_plugin_descriptor)(const clap_plugin_factory* factory,
                                                                   std::uint32_t index);
    // The plug-in is chosen by the descriptor's id, not by index. The host record passed here is
    // the one the instance calls back through; null reports failure.
    const clap_plugin*(CLAP_ABI* create_plugin)(const clap_plugin_factory* factory, const clap_host* host,
                                                const char* plugin_id);
};

// Holds pointers only, so the strings and the feature array must live as long as the host may read
// the descriptor; constants with static storage meet that.
struct clap_plugin_descriptor {
    clap_version_t clap_version;
    const char* id;  // reverse-DNS, unique, never changed
    const char* name;
    const char* vendor;
    const char* url;
    const char* manual_url;
    const char* support_url;
    const char* version;
    const char* description;
    const char* const* features;  // ended by a null pointer
};

// Entries for the descriptor's features, which carries no count: a stereo reverb lists these three
// and then a null pointer.
constexpr const char* CLAP_PLUGIN_FEATURE_AUDIO_EFFECT = "audio-effect";
constexpr const char* CLAP_PLUGIN_FEATURE_REVERB = "reverb";
constexpr const char* CLAP_PLUGIN_FEATURE_STEREO = "stereo";

struct clap_process;

// Filled by the plug-in. The comments name the thread each call comes on.
struct clap_plugin {
    const clap_plugin_descriptor* desc;
    // The host does not interpret this. The functions below receive only the record, so this
    // pointer can lead them back to the plug-in's own object.
    void* plugin_data;
    bool(CLAP_ABI* init)(const clap_plugin* plugin);     // main
    void(CLAP_ABI* destroy)(const clap_plugin* plugin);  // main, inactive
    // The frame counts bound every block until deactivate, so memory that depends on rate or block
    // size can be allocated here and not on the audio thread.
    bool(CLAP_ABI* activate)(const clap_plugin* plugin, double sample_rate, std::uint32_t min_frames_count,
                             std::uint32_t max_frames_count);                                 // main, inactive
    void(CLAP_ABI* deactivate)(const clap_plugin* plugin);                                    // main, active
    bool(CLAP_ABI* start_processing)(const clap_plugin* plugin);                              // audio
    void(CLAP_ABI* stop_processing)(const clap_plugin* plugin);                               // audio
    void(CLAP_ABI* reset)(const clap_plugin* plugin);                                         // audio, active
    // Returns a clap_process_status, written as its underlying type because that alias is declared
    // only further down.
    std::int32_t(CLAP_ABI* process)(const clap_plugin* plugin, const clap_process* process);  // audio
    // Gives a constant record of functions, such as the audio ports extension, or null for an id
    // the plug-in does not support. The caller casts it by the id it asked for.
    const void*(CLAP_ABI* get_extension)(const clap_plugin* plugin, const char* id);          // any
    void(CLAP_ABI* on_main_thread)(const clap_plugin* plugin);                                // main
};

using clap_process_status = std::int32_t;
// The underlying type is fixed to the one process returns, so the values cross the boundary
// without a change of width.
enum : clap_process_status {
    // Zero is the error, so success has to be reported explicitly with one of the others.
    CLAP_PROCESS_ERROR = 0,
    CLAP_PROCESS_CONTINUE = 1,
    // Lets the host stop calling once the output has gone quiet, which suits a decaying effect.
    CLAP_PROCESS_CONTINUE_IF_NOT_QUIET = 2,
    CLAP_PROCESS_TAIL = 3,
    // No more calls are needed until an event or new input arrives.
    CLAP_PROCESS_SLEEP = 4,
};

// Filled by the host; the four functions are thread-safe.
struct clap_host {
    // The host's interface version, the value to hand to clapVersionIsCompatible before relying on
    // the rest.
    clap_version_t clap_version;
    void* host_data;
    const char* name;
    const char* vendor;
    const char* url;
    const char* version;
    const void*(CLAP_ABI* get_extension)(const clap_host* host, const char* extension_id);
    void(CLAP_ABI* request_restart)(const clap_host* host);
    void(CLAP_ABI* request_process)(const clap_host* host);
    // Asks for a later call of the plug-in's on_main_thread, the way for another thread to pass on
    // work that must run there.
    void(CLAP_ABI* request_callback)(const clap_host* host);
};

// Processing.

struct clap_audio_buffer {
    // Indexed by channel, then frame. The host fills in the pointer for the sample size in use, so
    // the other one must not be followed.
    float** data32;
    double** data64;
    std::uint32_t channel_count;
    std::uint32_t latency;
    // For a stereo buffer, 3 marks both channels as constant. It is a hint: the samples themselves
    // are still there to read.
    std::uint64_t constant_mask;  // bit c: channel c holds one value throughout the block
};

// The common start of all events. A reader checks space_id and type before casting to a longer
// record, and can pass over an event it does not know.
struct clap_event_header {
    std::uint32_t size;  // of the whole event
    std::uint32_t time;  // frame in the block
    std::uint16_t space_id;
    std::uint16_t type;
    std::uint32_t flags;
};

// Type numbers have meaning only within their space, so this must match before a type is compared
// with the list below.
constexpr std::uint16_t CLAP_CORE_EVENT_SPACE_ID = 0;

// Sixteen bits wide, like the type field of the header.
enum : std::uint16_t {
    CLAP_EVENT_NOTE_ON = 0,
    CLAP_EVENT_NOTE_OFF = 1,
    CLAP_EVENT_NOTE_CHOKE = 2,
    CLAP_EVENT_NOTE_END = 3,
    CLAP_EVENT_NOTE_EXPRESSION = 4,
    CLAP_EVENT_PARAM_VALUE = 5,
    CLAP_EVENT_PARAM_MOD = 6,
    CLAP_EVENT_PARAM_GESTURE_BEGIN = 7,
    CLAP_EVENT_PARAM_GESTURE_END = 8,
    CLAP_EVENT_TRANSPORT = 9,
    CLAP_EVENT_MIDI = 10,
    CLAP_EVENT_MIDI_SYSEX = 11,
    CLAP_EVENT_MIDI2 = 12,
};

// Bits to be combined in the header's flags: 3 is a live event that is not to be recorded.
enum : std::uint32_t {
    CLAP_EVENT_IS_LIVE = 1,
    CLAP_EVENT_DONT_RECORD = 2,
};

// The header comes first, so a pointer to it is also a pointer to the whole event once the type is
// known to be a parameter value.
struct clap_event_param_value {
    clap_event_header header;
    clap_id param_id;
    // The pointer the plug-in itself supplied with the parameter's description, handed back to
    // save a lookup; it may be null, and then param_id must serve.
    void* cookie;
    std::int32_t note_id;  // these four: -1 for all
    std::int16_t port_index;
    std::int16_t channel;
    std::int16_t key;
    double value;  // plain, in the parameter's range
};

// One record for both ends of a gesture; header.type tells the begin from the end.
struct clap_event_param_gesture {
    clap_event_header header;
    clap_id param_id;
};

// A list is read through its functions, with indices from 0 to size less one, in order of time.
// The events belong to the host and must not be kept beyond the call that supplied the list.
struct clap_input_events {
    void* ctx;
    std::uint32_t(CLAP_ABI* size)(const clap_input_events* list);
    const clap_event_header*(CLAP_ABI* get)(const clap_input_events* list, std::uint32_t index);
};

struct clap_output_events {
    void* ctx;
    // Since the event is copied, it may be a local variable of the caller. False means it was not
    // taken.
    bool(CLAP_ABI* try_push)(const clap_output_events* list, const clap_event_header* event);  // the host copies
};

struct clap_process {
    std::int64_t steady_time;  // -1: unknown
    // Holds for every buffer of the call, and event times lie below it.
    std::uint32_t frames_count;
    // An untyped pointer is as wide as the typed one, so the fields after it keep their places.
    const void* transport;  // opaque here, may be null
    const clap_audio_buffer* audio_inputs;
    // Not const, unlike the inputs, because the plug-in sets constant_mask here. When processing
    // in place, an output's channel pointers may equal an input's.
    clap_audio_buffer* audio_outputs;
    std::uint32_t audio_inputs_count;
    std::uint32_t audio_outputs_count;
    const clap_input_events* in_events;
    const clap_output_events* out_events;
};

// State streams: either side may move fewer bytes than asked.

struct clap_istream {
    void* ctx;
    // The reader must loop: if 20 bytes are wanted and 8 arrive, the next call asks for 12 at
    // buffer + 8.
    std::int64_t(CLAP_ABI* read)(const clap_istream* stream, void* buffer, std::uint64_t size);  // 0: end, -1: error
};

struct clap_ostream {
    void* ctx;
    std::int64_t(CLAP_ABI* write)(const clap_ostream* stream, const void* buffer, std::uint64_t size);  // -1: error
};

// The layouts, on every target: x86-64 first, then 32-bit x86.
namespace clap_layout {
constexpr bool k64 = sizeof(void*) == 8;
// Picks the expected number for the pointer size: at(40, 24) is 40 with 8-byte pointers and 24
// with 4-byte ones.
constexpr std::size_t at(std::size_t on64, std::size_t on32)
{
    return k64 ? on64 : on32;
}
}  // namespace clap_layout

// Costs nothing at run time: a mismatch stops the build and names the type. clap_layout is looked
// up where the macro is used, so uses belong in this namespace.
#define CLAP_CHECK_SIZE(type, on64, on32)                                                                              \
    static_assert(sizeof(type) == clap_layout::at(on64, on32), #type " must have the size the interface gives it")
#define CLAP_CHECK_OFFSET(type, field, on64, on32)                                                                     \
    static_assert(offsetof(type, field) == clap_layout::at(on64, on32),                                                \
                  #type "::" #field " must lie where the interface puts it")

static_assert(sizeof(bool) == 1, "the interface's bool is one byte");
// If 8-byte fields were aligned to 4 on a 32-bit target, the value of clap_event_param_value would
// move from 40 to 36, and host and plug-in would read different bytes.
static_assert(alignof(std::int64_t) == 8 && alignof(double) == 8, "8-byte fields are 8-aligned in the interface");

// Three 4-byte numbers without padding. Here and below the first field needs no check, since it
// lies at offset 0 in such a struct.
CLAP_CHECK_SIZE(clap_version_t, 12, 12);
CLAP_CHECK_OFFSET(clap_version_t, minor, 4, 4);
CLAP_CHECK_OFFSET(clap_version_t, revision, 8, 8);

// The 12-byte version is padded to 16 before 8-byte pointers but not before 4-byte ones: 16 + 3 x
// 8 = 40, and 12 + 3 x 4 = 24.
CLAP_CHECK_SIZE(clap_plugin_entry, 40, 24);
CLAP_CHECK_OFFSET(clap_plugin_entry, init, 16, 12);
CLAP_CHECK_OFFSET(clap_plugin_entry, deinit, 24, 16);
CLAP_CHECK_OFFSET(clap_plugin_entry, get_factory, 32, 20);

CLAP_CHECK_SIZE(clap_plugin_factory, 24, 12);
CLAP_CHECK_OFFSET(clap_plugin_factory, get_plugin_descriptor, 8, 4);
CLAP_CHECK_OFFSET(clap_plugin_factory, create_plugin, 16, 8);

// Nine pointers after the version: 16 + 72 = 88, and 12 + 36 = 48.
CLAP_CHECK_SIZE(clap_plugin_descriptor, 88, 48);
CLAP_CHECK_OFFSET(clap_plugin_descriptor, id, 16, 12);
CLAP_CHECK_OFFSET(clap_plugin_descriptor, name, 24, 16);
CLAP_CHECK_OFFSET(clap_plugin_descriptor, vendor, 32, 20);
CLAP_CHECK_OFFSET(clap_plugin_descriptor, url, 40, 24);
CLAP_CHECK_OFFSET(clap_plugin_descriptor, manual_url, 48, 28);
CLAP_CHECK_OFFSET(clap_plugin_descriptor, support_url, 56, 32);
CLAP_CHECK_OFFSET(clap_plugin_descriptor, version, 64, 36);
CLAP_CHECK_OFFSET(clap_plugin_descriptor, description, 72, 40);
CLAP_CHECK_OFFSET(clap_plugin_descriptor, features, 80, 44);

// Twelve pointers, data and function alike, so each offset is the field's position times the
// pointer size. Reordering two functions of like size would change only these offsets, not the
// total.
CLAP_CHECK_SIZE(clap_plugin, 96, 48);
CLAP_CHECK_OFFSET(clap_plugin, plugin_data, 8, 4);
CLAP_CHECK_OFFSET(clap_plugin, init, 16, 8);
CLAP_CHECK_OFFSET(clap_plugin, destroy, 24, 12);
CLAP_CHECK_OFFSET(clap_plugin, activate, 32, 16);
CLAP_CHECK_OFFSET(clap_plugin, deactivate, 40, 20);
CLAP_CHECK_OFFSET(clap_plugin, start_processing, 48, 24);
CLAP_CHECK_OFFSET(clap_plugin, stop_processing, 56, 28);
CLAP_CHECK_OFFSET(clap_plugin, reset, 64, 32);
CLAP_CHECK_OFFSET(clap_plugin, process, 72, 36);
CLAP_CHECK_OFFSET(clap_plugin, get_extension, 80, 40);
CLAP_CHECK_OFFSET(clap_plugin, on_main_thread, 88, 44);

CLAP_CHECK_SIZE(clap_host, 88, 48);
CLAP_CHECK_OFFSET(clap_host, host_data, 16, 12);
CLAP_CHECK_OFFSET(clap_host, name, 24, 16);
CLAP_CHECK_OFFSET(clap_host, vendor, 32, 20);
CLAP_CHECK_OFFSET(clap_host, url, 40, 24);
CLAP_CHECK_OFFSET(clap_host, version, 48, 28);
CLAP_CHECK_OFFSET(clap_host, get_extension, 56, 32);
CLAP_CHECK_OFFSET(clap_host, request_restart, 64, 36);
CLAP_CHECK_OFFSET(clap_host, request_process, 72, 40);
CLAP_CHECK_OFFSET(clap_host, request_callback, 80, 44);

CLAP_CHECK_SIZE(clap_audio_buffer, 32, 24);
CLAP_CHECK_OFFSET(clap_audio_buffer, data64, 8, 4);
CLAP_CHECK_OFFSET(clap_audio_buffer, channel_count, 16, 8);
CLAP_CHECK_OFFSET(clap_audio_buffer, latency, 20, 12);
CLAP_CHECK_OFFSET(clap_audio_buffer, constant_mask, 24, 16);

CLAP_CHECK_SIZE(clap_event_header, 16, 16);
CLAP_CHECK_OFFSET(clap_event_header, time, 4, 4);
CLAP_CHECK_OFFSET(clap_event_header, space_id, 8, 8);
CLAP_CHECK_OFFSET(clap_event_header, type, 10, 10);
CLAP_CHECK_OFFSET(clap_event_header, flags, 12, 12);

// With 8-byte pointers there are two gaps: 4 bytes before cookie and 6 between key, which ends at
// 42, and value at 48. With 4-byte pointers only the second remains, from 34 to 40.
CLAP_CHECK_SIZE(clap_event_param_value, 56, 48);
CLAP_CHECK_OFFSET(clap_event_param_value, param_id, 16, 16);
CLAP_CHECK_OFFSET(clap_event_param_value, cookie, 24, 20);
CLAP_CHECK_OFFSET(clap_event_param_value, note_id, 32, 24);
CLAP_CHECK_OFFSET(clap_event_param_value, port_index, 36, 28);
CLAP_CHECK_OFFSET(clap_event_param_value, channel, 38, 30);
CLAP_CHECK_OFFSET(clap_event_param_value, key, 40, 32);
CLAP_CHECK_OFFSET(clap_event_param_value, value, 48, 40);

// No pointer and no 8-byte field, so the size is 16 + 4 on every target.
CLAP_CHECK_SIZE(clap_event_param_gesture, 20, 20);
CLAP_CHECK_OFFSET(clap_event_param_gesture, param_id, 16, 16);

CLAP_CHECK_SIZE(clap_input_events, 24, 12);
CLAP_CHECK_OFFSET(clap_input_events, size, 8, 4);
CLAP_CHECK_OFFSET(clap_input_events, get, 16, 8);

CLAP_CHECK_SIZE(clap_output_events, 16, 8);
CLAP_CHECK_OFFSET(clap_output_events, try_push, 8, 4);

// With 8-byte pointers, frames_count ends at 12 and transport starts at 16; with 4-byte ones it
// follows directly at 12.
CLAP_CHECK_SIZE(clap_process, 64, 40);
CLAP_CHECK_OFFSET(clap_process, frames_count, 8, 8);
CLAP_CHECK_OFFSET(clap_process, transport, 16, 12);
CLAP_CHECK_OFFSET(clap_process, audio_inputs, 24, 16);
CLAP_CHECK_OFFSET(clap_process, audio_outputs, 32, 20);
CLAP_CHECK_OFFSET(clap_process, audio_inputs_count, 40, 24);
CLAP_CHECK_OFFSET(clap_process, audio_outputs_count, 44, 28);
CLAP_CHECK_OFFSET(clap_process, in_events, 48, 32);
CLAP_CHECK_OFFSET(clap_process, out_events, 56, 36);

// Both streams are a context and one function, hence two pointers: 16 or 8 bytes.
CLAP_CHECK_SIZE(clap_istream, 16, 8);
CLAP_CHECK_OFFSET(clap_istream, read, 8, 4);
CLAP_CHECK_SIZE(clap_ostream, 16, 8);
CLAP_CHECK_OFFSET(clap_ostream, write, 8, 4);

}  // namespace mistvale::formats::clap
