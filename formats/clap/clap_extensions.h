// The CLAP 1.2 extensions this plug-in offers (audio ports, parameters, state, latency, tail) and
// those of the host it uses when the host has them (log, parameters, state, latency, tail, thread
// check). A host answers get_extension with null for one it lacks.
#pragma once

#include "formats/clap/clap_abi.h"

namespace mistvale::formats::clap {

// Part of the binary layout: the array length fixes where the fields after it fall. In
// clap_audio_port_info, 4 bytes of id plus 256 of name put flags at 260.
constexpr std::size_t CLAP_NAME_SIZE = 256;
constexpr std::size_t CLAP_PATH_SIZE = 1024;

// Host and plug-in match these ids by their text, so a mistyped one still compiles and simply
// makes the extension look absent.
constexpr const char* CLAP_EXT_AUDIO_PORTS = "clap.audio-ports";
constexpr const char* CLAP_EXT_PARAMS = "clap.params";
constexpr const char* CLAP_EXT_STATE = "clap.state";
constexpr const char* CLAP_EXT_LATENCY = "clap.latency";
constexpr const char* CLAP_EXT_TAIL = "clap.tail";
constexpr const char* CLAP_EXT_LOG = "clap.log";
constexpr const char* CLAP_EXT_THREAD_CHECK = "clap.thread-check";

// Plug-in side.

enum : std::uint32_t {
    CLAP_AUDIO_PORT_IS_MAIN = 1,
    CLAP_AUDIO_PORT_SUPPORTS_64BITS = 2,
    CLAP_AUDIO_PORT_PREFERS_64BITS = 4,
    // findStereoPorts works the same way: it takes data64 only when both ports have it, otherwise
    // needs data32 on both, and never mixes the two types.
    CLAP_AUDIO_PORT_REQUIRES_COMMON_SAMPLE_SIZE = 8,
};

constexpr const char* CLAP_PORT_MONO = "mono";
constexpr const char* CLAP_PORT_STEREO = "stereo";

struct clap_audio_port_info {
    clap_id id;
    char name[CLAP_NAME_SIZE];
    std::uint32_t flags;
    // ClapEffect::process handles exactly 2 channels on each port; a block with frames and any
    // other count returns CLAP_PROCESS_ERROR.
    std::uint32_t channel_count;
    // Only the pointer is handed over, unlike name, which is copied into the struct, so it must
    // point at text that outlives the call, such as CLAP_PORT_STEREO.
    const char* port_type;
    clap_id in_place_pair;  // the port whose buffer the host may share; CLAP_INVALID_ID: none
};

struct clap_plugin_audio_ports {
    std::uint32_t(CLAP_ABI* count)(const clap_plugin* plugin, bool is_input);
    bool(CLAP_ABI* get)(const clap_plugin* plugin, std::uint32_t index, bool is_input, clap_audio_port_info* info);
};

enum : std::uint32_t {
    CLAP_PARAM_IS_STEPPED = 1u << 0,
    CLAP_PARAM_IS_PERIODIC = 1u << 1,
    CLAP_PARAM_IS_HIDDEN = 1u << 2,
    CLAP_PARAM_IS_READONLY = 1u << 3,
    CLAP_PARAM_IS_BYPASS = 1u << 4,
    CLAP_PARAM_IS_AUTOMATABLE = 1u << 5,
    CLAP_PARAM_IS_AUTOMATABLE_PER_NOTE_ID = 1u << 6,
    CLAP_PARAM_IS_AUTOMATABLE_PER_KEY = 1u << 7,
    CLAP_PARAM_IS_AUTOMATABLE_PER_CHANNEL = 1u << 8,
    CLAP_PARAM_IS_AUTOMATABLE_PER_PORT = 1u << 9,
    CLAP_PARAM_IS_MODULATABLE = 1u << 10,
    // The jump from bit 10 to bit 15 belongs to the ABI; renumbering to close it would make the
    // host read a different flag.
    CLAP_PARAM_REQUIRES_PROCESS = 1u << 15,
    CLAP_PARAM_IS_ENUM = 1u << 16,
};

struct clap_param_info {
    clap_id id;
    std::uint32_t flags;
    void* cookie;
    char name[CLAP_NAME_SIZE];
    char module[CLAP_PATH_SIZE];  // "/"-separated group, "" for none
    double min_value;             // plain values
    double max_value;
    double default_value;
};

struct clap_plugin_params {
    std::uint32_t(CLAP_ABI* count)(const clap_plugin* plugin);
    // Takes a position from 0 to count - 1, while the calls below take the clap_id this one fills
    // in; the two numbers must not be mixed.
    bool(CLAP_ABI* get_info)(const clap_plugin* plugin, std::uint32_t param_index, clap_param_info* info);
    bool(CLAP_ABI* get_value)(const clap_plugin* plugin, clap_id param_id, double* value);
    // size is the room in display in bytes, the terminating null included.
    bool(CLAP_ABI* value_to_text)(const clap_plugin* plugin, clap_id param_id, double value, char* display,
                                  std::uint32_t size);
    bool(CLAP_ABI* text_to_value)(const clap_plugin* plugin, clap_id param_id, const char* display, double* value);
    // The audio thread while active, else the main thread; never during process.
    void(CLAP_ABI* flush)(const clap_plugin* plugin, const clap_input_events* in, const clap_output_events* out);
};

// A stream may move fewer bytes than asked for in one call, so save and load have to loop until
// all are through.
struct clap_plugin_state {
    bool(CLAP_ABI* save)(const clap_plugin* plugin, const clap_ostream* stream);
    bool(CLAP_ABI* load)(const clap_plugin* plugin, const clap_istream* stream);
};

struct clap_plugin_latency {
    std::uint32_t(CLAP_ABI* get)(const clap_plugin* plugin);
};

// Frames; INT32_MAX or more: endless.
struct clap_plugin_tail {
    // clapTailFrames clamps the engine's 64-bit count to fit: 48000 stays 48000, while 4294967296
    // gives 2147483647, where a plain cast would give 0.
    std::uint32_t(CLAP_ABI* get)(const clap_plugin* plugin);
};

// Host side.

enum : std::int32_t {
    CLAP_LOG_DEBUG = 0,
    CLAP_LOG_INFO = 1,
    CLAP_LOG_WARNING = 2,
    CLAP_LOG_ERROR = 3,
    CLAP_LOG_FATAL = 4,
    CLAP_LOG_HOST_MISBEHAVING = 5,
    CLAP_LOG_PLUGIN_MISBEHAVING = 6,
};

enum : std::uint32_t {
    // valuesChangedByPlugin sends this bit alone, since a state or preset load changes values and
    // leaves names and ranges as they were.
    CLAP_PARAM_RESCAN_VALUES = 1,
    CLAP_PARAM_RESCAN_TEXT = 2,
    CLAP_PARAM_RESCAN_INFO = 4,
    CLAP_PARAM_RESCAN_ALL = 8,
};

enum : std::uint32_t {
    CLAP_PARAM_CLEAR_ALL = 1,
    CLAP_PARAM_CLEAR_AUTOMATIONS = 2,
    CLAP_PARAM_CLEAR_MODULATIONS = 4,
};

struct clap_host_log {
    void(CLAP_ABI* log)(const clap_host* host, std::int32_t severity, const char* message);
};

// ClapEffect::init keeps this table only if all three pointers are set, although ClapEffect itself
// calls just rescan.
struct clap_host_params {
    void(CLAP_ABI* rescan)(const clap_host* host, std::uint32_t flags);                   // main
    void(CLAP_ABI* clear)(const clap_host* host, clap_id param_id, std::uint32_t flags);  // main
    void(CLAP_ABI* request_flush)(const clap_host* host);                                 // not audio
};

struct clap_host_state {
    void(CLAP_ABI* mark_dirty)(const clap_host* host);
};

struct clap_host_latency {
    void(CLAP_ABI* changed)(const clap_host* host);
};

// noteTailChange calls this during process, and only when the clamped frame count differs from the
// last one reported.
struct clap_host_tail {
    void(CLAP_ABI* changed)(const clap_host* host);  // audio thread
};

// init looks this up before the other extensions because its own main-thread check depends on it.
// With either pointer null the table is ignored and every call counts as being on the right
// thread.
struct clap_host_thread_check {
    bool(CLAP_ABI* is_main_thread)(const clap_host* host);
    bool(CLAP_ABI* is_audio_thread)(const clap_host* host);
};

// The sizes are for 8-byte and 4-byte pointers. With 8, port_type moves from 268 to 272 and the
// end, 284, rounds up to 288; with 4 there is no padding and the struct ends at 276.
CLAP_CHECK_SIZE(clap_audio_port_info, 288, 276);
CLAP_CHECK_OFFSET(clap_audio_port_info, name, 4, 4);
CLAP_CHECK_OFFSET(clap_audio_port_info, flags, 260, 260);
CLAP_CHECK_OFFSET(clap_audio_port_info, channel_count, 264, 264);
CLAP_CHECK_OFFSET(clap_audio_port_info, port_type, 272, 268);
CLAP_CHECK_OFFSET(clap_audio_port_info, in_place_pair, 280, 272);
CLAP_CHECK_SIZE(clap_plugin_audio_ports, 16, 8);
CLAP_CHECK_OFFSET(clap_plugin_audio_ports, get, 8, 4);

// Both sizes agree although cookie differs: with 4-byte pointers module ends at 268 + 1024 = 1292,
// and the doubles' 8-byte alignment moves min_value to 1296, where it falls anyway with 8-byte
// pointers.
CLAP_CHECK_SIZE(clap_param_info, 1320, 1320);
CLAP_CHECK_OFFSET(clap_param_info, flags, 4, 4);
CLAP_CHECK_OFFSET(clap_param_info, cookie, 8, 8);
CLAP_CHECK_OFFSET(clap_param_info, name, 16, 12);
CLAP_CHECK_OFFSET(clap_param_info, module, 272, 268);
CLAP_CHECK_OFFSET(clap_param_info, min_value, 1296, 1296);
CLAP_CHECK_OFFSET(clap_param_info, max_value, 1304, 1304);
CLAP_CHECK_OFFSET(clap_param_info, default_value, 1312, 1312);
// Six function pointers. The size alone would not notice two of them swapped, hence the offset
// checks that follow.
CLAP_CHECK_SIZE(clap_plugin_params, 48, 24);
CLAP_CHECK_OFFSET(clap_plugin_params, get_info, 8, 4);
CLAP_CHECK_OFFSET(clap_plugin_params, get_value, 16, 8);
CLAP_CHECK_OFFSET(clap_plugin_params, value_to_text, 24, 12);
CLAP_CHECK_OFFSET(clap_plugin_params, text_to_value, 32, 16);
CLAP_CHECK_OFFSET(clap_plugin_params, flush, 40, 20);

CLAP_CHECK_SIZE(clap_plugin_state, 16, 8);
CLAP_CHECK_OFFSET(clap_plugin_state, load, 8, 4);
CLAP_CHECK_SIZE(clap_plugin_latency, 8, 4);
CLAP_CHECK_SIZE(clap_plugin_tail, 8, 4);

CLAP_CHECK_SIZE(clap_host_log, 8, 4);
CLAP_CHECK_SIZE(clap_host_params, 24, 12);
CLAP_CHECK_OFFSET(clap_host_params, clear, 8, 4);
CLAP_CHECK_OFFSET(clap_host_params, request_flush, 16, 8);
CLAP_CHECK_SIZE(clap_host_state, 8, 4);
CLAP_CHECK_SIZE(clap_host_latency, 8, 4);
CLAP_CHECK_SIZE(clap_host_tail, 8, 4);
CLAP_CHECK_SIZE(clap_host_thread_check, 16, 8);
// Both functions have the same signature, so swapping them would still compile and exchange the
// two thread answers; this offset catches it.
CLAP_CHECK_OFFSET(clap_host_thread_check, is_audio_thread, 8, 4);

}  // namespace mistvale::formats::clap
