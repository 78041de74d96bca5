/*
 * Plays the host's side of CLAP for tests and records what the plug-in does with it. The
 * constructor fills the C record and stores the object in host_data, through which the callbacks
 * find their counters and reports. A plug-in reaches the extension tables through getExtension,
 * which answers only for those the Offers switch on, so a test can also act as a host that lacks
 * some of them.
 */
#include "host/clap_host.h"

#include <cstring>

namespace mistvale::host {

namespace {

// Declared ahead because the constructor, which comes before the definition, takes its address.
void CLAP_ABI countRequest(const clap_host* host);

}  // namespace

ClapHost::ClapHost(Offers offers) : offers(offers)
{
    host.clap_version = CLAP_VERSION;
    // The callbacks hold this address, so the object must stay where it is for as long as a
    // plug-in can call them.
    host.host_data = this;
    host.name = "Mistvale test host";
    host.vendor = "quillforge";
    host.url = "";
    host.version = "1.0.0";
    host.get_extension = &ClapHost::getExtension;
    host.request_restart = countRequest;
    host.request_process = countRequest;
    host.request_callback = countRequest;
}

namespace {

ClapHost& hostOf(const clap_host* host)
{
    return *static_cast<ClapHost*>(host->host_data);
}

void CLAP_ABI countRequest(const clap_host* host)
{
    ++hostOf(host).requests;
}

void CLAP_ABI countClear(const clap_host* host, clap_id, std::uint32_t)
{
    ++hostOf(host).requests;
}

// Flags that include the values bit count as a value rescan only, even when other bits are set
// with it.
void CLAP_ABI countRescan(const clap_host* host, std::uint32_t flags)
{
    ++(flags & CLAP_PARAM_RESCAN_VALUES ? hostOf(host).valueRescans : hostOf(host).otherRescans);
}

void CLAP_ABI countTailChange(const clap_host* host)
{
    ++hostOf(host).tailChanges;
}

void CLAP_ABI countLog(const clap_host* host, std::int32_t, const char*)
{
    ++hostOf(host).logLines;
}

// The answer is whatever the flag says, not a look at the calling thread, so the flags must be set
// to match before the plug-in is called.
bool CLAP_ABI isMainThread(const clap_host* host)
{
    return hostOf(host).onMainThread.load();
}

bool CLAP_ABI isAudioThread(const clap_host* host)
{
    return hostOf(host).onAudioThread.load();
}

// Constructing a std::string from null is undefined, so null becomes a visible marker that a test
// can compare with.
std::string orNull(const char* text)
{
    return text ? text : "<null>";
}

// Fills in what both preset callbacks share. The count of value rescans so far is noted with each
// report, which shows whether the plug-in asked for a rescan before or after it.
ClapHost::PresetReport& reported(ClapHost::PresetReport& report, const clap_host* host, std::uint32_t kind,
                                 const char* location, const char* loadKey)
{
    ++report.calls;
    report.kind = kind;
    report.location = orNull(location);
    report.loadKey = orNull(loadKey);
    report.valueRescansBefore = hostOf(host).valueRescans.load();
    return report;
}

void CLAP_ABI presetLoaded(const clap_host* host, std::uint32_t kind, const char* location, const char* loadKey)
{
    reported(hostOf(host).presetsLoaded, host, kind, location, loadKey);
}

void CLAP_ABI presetError(const clap_host* host, std::uint32_t kind, const char* location, const char* loadKey,
                          std::int32_t osError, const char* message)
{
    ClapHost::PresetReport& report = reported(hostOf(host).presetErrors, host, kind, location, loadKey);
    report.osError = osError;
    report.message = orNull(message);
}

// The tables are filled by position, so their entries must follow the order of the members in the
// CLAP structs. They are constant and shared by every ClapHost; whatever differs is found through
// the host pointer.
const clap_host_thread_check kThreadCheck = {isMainThread, isAudioThread};
const clap_host_preset_load kPresetLoad = {presetError, presetLoaded};
const clap_host_params kParams = {countRescan, countClear, countRequest};
const clap_host_tail kTail = {countTailChange};
const clap_host_state kState = {countRequest};
const clap_host_latency kLatency = {countRequest};
const clap_host_log kLog = {countLog};

// Returning true tells the plug-in that the event was taken, so it never sees a full queue, though
// nothing is stored.
bool CLAP_ABI pushNothing(const clap_output_events*, const clap_event_header*)
{
    return true;
}

const clap_output_events kDiscardingOutputEvents = {nullptr, pushNothing};

}  // namespace

// Without a host there is no counter to reach, so that case returns first. A null id still counts
// as a query, as does a request for an extension that is not offered.
const void* CLAP_ABI ClapHost::getExtension(const clap_host* host, const char* id)
{
    if (!host) return nullptr;
    ++hostOf(host).extensionQueries;
    if (!id) return nullptr;
    const Offers& o = hostOf(host).offers;
    if (o.threadCheck && std::strcmp(id, CLAP_EXT_THREAD_CHECK) == 0) return &kThreadCheck;
    if (o.params && std::strcmp(id, CLAP_EXT_PARAMS) == 0) return &kParams;
    if (o.tail && std::strcmp(id, CLAP_EXT_TAIL) == 0) return &kTail;
    if (o.state && std::strcmp(id, CLAP_EXT_STATE) == 0) return &kState;
    if (o.latency && std::strcmp(id, CLAP_EXT_LATENCY) == 0) return &kLatency;
    if (o.log && std::strcmp(id, CLAP_EXT_LOG) == 0) return &kLog;
    if (o.presetLoad && std::strcmp(id, CLAP_EXT_PRESET_LOAD) == 0) return &kPresetLoad;
    return nullptr;
}

const clap_output_events* ClapHost::discardingOutputEvents()
{
    return &kDiscardingOutputEvents;
}

}  // namespace mistvale::host
