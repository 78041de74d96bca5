/*
 * Loads a VST3 module, obtains its factory, and creates and drives one audio effect from it.
 * Loading resolves a bundle to its module file, enters the module where the platform needs it,
 * then asks for the factory; each failure undoes the steps already taken. An instance records how
 * far it got in its interface pointers and flags, and its destructor works back from those. It
 * keeps no hold on the module, so the Vst3Module must outlive every instance created from it.
 */
#include "host/vst3_module.h"

#include <cstring>
#include <sys/stat.h>

namespace mistvale::host {

using namespace formats::vst2;
using namespace formats::vst3;

namespace {

// The bundle's folder for this platform's modules, and the module's file extension.
#if defined(_WIN32)
constexpr const char* kModuleExtension = ".vst3";
#if defined(_WIN64)
constexpr const char* kPlatformFolder = "x86_64-win";
#else
constexpr const char* kPlatformFolder = "x86-win";
#endif
#else
constexpr const char* kModuleExtension = ".so";
constexpr const char* kPlatformFolder = "x86_64-linux";
#endif

// The size test comes first because the subtraction would wrap for a text shorter than the ending.
bool endsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool fail(std::string* error, const std::string& reason)
{
    if (error) *error = reason;
    return false;
}

// Asks by the interface's own id, so the returned pointer can be cast straight back to that type.
// Success adds a reference that the caller must release; a refusal gives null.
template <class Interface>
Interface* queried(FUnknown* object)
{
    void* face = nullptr;
    return object->queryInterface(Interface::iid.bytes, &face) == kResultOk ? static_cast<Interface*>(face) : nullptr;
}

}  // namespace

// Builds the path from the folder's name without checking that the file exists. On Linux
// "/p/Foo.vst3/" loses its trailing slash, gives the stem "Foo" and becomes
// "/p/Foo.vst3/Contents/x86_64-linux/Foo.so".
std::string Vst3Module::moduleInBundle(const std::string& bundle)
{
    std::string folder = bundle;
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
    const std::size_t slash = folder.find_last_of("/\\");
    std::string stem = slash == std::string::npos ? folder : folder.substr(slash + 1);
    if (endsWith(stem, ".vst3")) stem.resize(stem.size() - 5);
    return folder + "/Contents/" + kPlatformFolder + "/" + stem + kModuleExtension;
}

std::unique_ptr<Vst3Module> Vst3Module::load(const std::string& path, std::string* error)
{
    // A bundle is a folder (on Windows a module file's name also ends in .vst3).
    struct stat status {};
    const bool folder = stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
    // A path that does not exist is passed on as it is, and the library loader reports it.
    const std::string file = folder ? moduleInBundle(path) : path;
    std::string reason;
    std::unique_ptr<PluginLibrary> library = PluginLibrary::load(file, &reason);
    if (!library) {
        fail(error, file + ": " + reason);
        return nullptr;
    }
    bool entered = false;
#if !defined(_WIN32)
    const auto entry = reinterpret_cast<ModuleEntryProc>(library->symbol("ModuleEntry"));
    // Both symbols are required before either is called, so a module that has been entered can
    // also be left.
    if (!entry || !library->symbol("ModuleExit")) {
        fail(error, file + ": ModuleEntry or ModuleExit is not exported");
        return nullptr;
    }
    if (!entry(library->nativeHandle())) {
        fail(error, file + ": ModuleEntry failed");
        return nullptr;
    }
    entered = true;
#endif
    const auto getFactory = reinterpret_cast<GetFactoryProc>(library->symbol("GetPluginFactory"));
    IPluginFactory* factory = getFactory ? getFactory() : nullptr;
    if (!factory) {
        // ModuleExit has to run while the library is loaded; `library` unloads it on the return
        // below.
        if (entered) reinterpret_cast<ModuleExitProc>(library->symbol("ModuleExit"))();
        fail(error,
             file + (getFactory ? ": GetPluginFactory returned no factory" : ": GetPluginFactory is not exported"));
        return nullptr;
    }
    return std::unique_ptr<Vst3Module>(new Vst3Module(std::move(library), factory, entered));
}

Vst3Module::~Vst3Module()
{
    // The factory's code and ModuleExit both live in the library, which is unloaded only after
    // this body, when the `plugin` member is destroyed.
    pluginFactory->release();
    if (entered) reinterpret_cast<ModuleExitProc>(plugin->symbol("ModuleExit"))();
}

std::unique_ptr<Vst3Instance> Vst3Instance::create(const Vst3Module& module, std::string* error)
{
    IPluginFactory& factory = module.factory();
    const int32 classes = factory.countClasses();
    PClassInfo info{};
    bool found = false;
    // Stopping at the first match keeps its class info, whose cid is needed below. The comparison
    // is bounded by the field, which may be full with no terminator.
    for (int32 i = 0; i < classes && !found; ++i)
        found = factory.getClassInfo(i, &info) == kResultOk &&
                std::strncmp(info.category, kVstAudioEffectClass, sizeof info.category) == 0;
    if (!found) {
        fail(error, "the factory has no class of the category " + std::string(kVstAudioEffectClass));
        return nullptr;
    }
    // From here an early return destroys the instance, and its destructor releases just the
    // interfaces obtained so far. terminate is called only once `initialized` is set.
    std::unique_ptr<Vst3Instance> instance(new Vst3Instance);
    void* component = nullptr;
    if (factory.createInstance(info.cid, IComponent::iid.bytes, &component) != kResultOk || !component) {
        fail(error, "createInstance gave no IComponent");
        return nullptr;
    }
    instance->componentFace = static_cast<IComponent*>(component);
    if (instance->componentFace->initialize(&instance->componentHandler) != kResultOk) {
        fail(error, "initialize failed");
        return nullptr;
    }
    instance->initialized = true;
    instance->processorFace = queried<IAudioProcessor>(instance->componentFace);
    instance->controllerFace = queried<IEditController>(instance->componentFace);
    if (!instance->processorFace || !instance->controllerFace) {
        fail(error, "the component is not also an IAudioProcessor and an IEditController");
        return nullptr;
    }
    // Optional, unlike the two above: a null here is not a failure.
    instance->unitInfoFace = queried<IUnitInfo>(instance->controllerFace);
    if (instance->controllerFace->setComponentHandler(&instance->componentHandler) != kResultOk) {
        fail(error, "setComponentHandler failed");
        return nullptr;
    }
    return instance;
}

Vst3Instance::~Vst3Instance()
{
    // Makes no calls unless start() succeeded at least in part, so it also suits an instance that
    // create() gave up on while its pointers were null.
    stop();
    if (initialized) componentFace->terminate();
    for (FUnknown* face : {static_cast<FUnknown*>(unitInfoFace), static_cast<FUnknown*>(controllerFace),
                           static_cast<FUnknown*>(processorFace), static_cast<FUnknown*>(componentFace)})
        if (face) face->release();
}

tresult Vst3Instance::setup(double sampleRate, int32 maxBlock, int32 sampleSize, int32 processMode)
{
    SpeakerArrangement in = kArrangementStereo, out = kArrangementStereo;
    const tresult arranged = processorFace->setBusArrangements(&in, 1, &out, 1);
    if (arranged != kResultOk) return arranged;
    ProcessSetup setup{processMode, sampleSize, maxBlock, sampleRate};
    return processorFace->setupProcessing(&setup);
}

// Activation comes before processing. If setProcessing fails the component stays active, so a
// second call retries only that step; when both are already on, it returns kResultOk without
// calling the plug-in.
tresult Vst3Instance::start()
{
    tresult result = kResultOk;
    if (!active) {
        result = componentFace->setActive(1);
        active = result == kResultOk;
    }
    if (active && !processing) {
        result = processorFace->setProcessing(1);
        processing = result == kResultOk;
    }
    return result;
}

// Reverses start(). The flags are cleared whatever the plug-in answers, so a step is not repeated
// by the destructor, and the first failure is the one returned.
tresult Vst3Instance::stop()
{
    tresult result = kResultOk;
    if (processing) {
        result = processorFace->setProcessing(0);
        processing = false;
    }
    if (active) {
        const tresult deactivated = componentFace->setActive(0);
        if (result == kResultOk) result = deactivated;
        active = false;
    }
    return result;
}

std::vector<unsigned char> Vst3Instance::state()
{
    vst3host::MemoryStream stream;
    // A failed getState and a component that writes nothing both give an empty vector.
    if (componentFace->getState(&stream) != kResultOk) return {};
    return stream.bytes();
}

tresult Vst3Instance::setState(const std::vector<unsigned char>& bytes)
{
    vst3host::MemoryStream stream(bytes);
    const tresult result = componentFace->setState(&stream);
    if (result != kResultOk) return result;
    // The component's reading moved the position, and the controller must see the same state from
    // its first byte.
    stream.rewind();
    return controllerFace->setComponentState(&stream);
}

}  // namespace mistvale::host
