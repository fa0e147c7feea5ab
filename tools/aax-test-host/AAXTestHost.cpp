#include "AAXTestHost.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <filesystem>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace aaxhost
{
namespace
{
// Raised in every Object constructor and lowered when release drops a count to zero, so
// liveObjects tells a test whether every host object handed out was released.
std::atomic<int> liveHostObjects { 0 };

// A successful query hands the caller its own reference, hence the AddRef; 0 is the success
// result.
template <class T>
ACFRESULT give (T* object, void** out)
{
    *out = object;
    object->AddRef();
    return 0;
}

// Quotes a string for a log line, and a null pointer becomes bare null, so AddName null and
// AddName "" stay distinguishable.
std::string text (const char* s)
{
    return s != nullptr ? "\"" + std::string (s) + "\"" : "null";
}
} // namespace

// Eight upper-case hex digits after 0x, e.g. 255 gives "0x000000FF"; the 16-byte buffer holds
// those ten characters and the terminator.
std::string hex32 (uint32_t value)
{
    char buffer[16];
    std::snprintf (buffer, sizeof (buffer), "0x%08X", value);
    return buffer;
}

// Every Log method takes the same mutex, so lines posted from different threads are never torn or
// lost.
void Log::add (const std::string& line)
{
    const std::lock_guard<std::mutex> guard (lock);
    entries.push_back (line);
}

// Returns a copy, so a test can walk the lines while the plug-in keeps adding.
std::vector<std::string> Log::lines() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return entries;
}

void Log::clear()
{
    const std::lock_guard<std::mutex> guard (lock);
    entries.clear();
}

// Counts lines that start with prefix: compare checks only the first prefix.size() characters, and
// a line shorter than the prefix never matches. For example, "trace " counts Trace lines.
size_t Log::count (const std::string& prefix) const
{
    const std::lock_guard<std::mutex> guard (lock);
    size_t n = 0;
    for (const auto& line : entries)
        if (line.compare (0, prefix.size(), prefix) == 0)
            ++n;
    return n;
}

Object::Object() { ++liveHostObjects; }

// Deletes the object once the count reaches zero and returns the count after the decrement; after
// a zero result the object must not be touched.
uint32_t Object::release()
{
    const uint32_t count = --refs;
    if (count == 0)
    {
        --liveHostObjects;
        delete this;
    }
    return count;
}

int Object::liveObjects() { return liveHostObjects.load(); }

//==============================================================================
class HostServices : public AAX_IACFHostServices_V3, public Object
{
public:
    // Turns the plug-in's trace and assert reports into log lines; the log must outlive the
    // service.
    HostServices (int v, Log& l) : version (v), log (l) {}
    AAXHOST_UNKNOWN
    ACFRESULT query (const acfIID& iid, void** out) override
    {
        // Every interface ID up to the configured version answers with the same object; newer IDs
        // get no interface.
        if (iid == IID_IACFUnknown || (iid == IID_IAAXHostServicesV1 && version >= 1) || (iid == IID_IAAXHostServicesV2 && version >= 2)
            || (iid == IID_IAAXHostServicesV3 && version >= 3))
            return give (static_cast<AAX_IACFHostServices_V3*> (this), out);
        *out = nullptr;
        return ACF_E_NOINTERFACE;
    }
    // The version 1 assert has no flags, so it is logged as the newer call with flags 0.
    AAX_Result HandleAssertFailure_V1 (const char* file, int32_t line, const char* note) override
    {
        return HandleAssertFailure (file, line, note, 0);
    }
    AAX_Result Trace (int32_t priority, const char* message) override
    {
        // Priority 2 with message hi gives "trace 0x00000002 hi".
        log.add ("trace " + hex32 ((uint32_t) priority) + " " + message);
        return 0;
    }
    // The stack depth is dropped; the call logs exactly as Trace does.
    AAX_Result StackTrace (int32_t priority, int32_t, const char* message) override { return Trace (priority, message); }
    AAX_Result HandleAssertFailure (const char*, int32_t line, const char* note, int32_t flags) override
    {
        // The file name is left out, so log lines stay the same wherever the plug-in was built.
        log.add ("assert " + std::to_string (line) + " " + note + " flags " + std::to_string (flags));
        return 0;
    }

private:
    int version;
    Log& log;
};

class PropertyMap : public AAX_IACFPropertyMap_V3, public Object
{
public:
    // Only maps made by Host::CreateInstance may answer the description-host query, by forwarding
    // to the Host; FeatureInfo builds its maps with false.
    PropertyMap (int v, bool descriptionHost, Host* h) : version (v), answersDescriptionHost (descriptionHost), host (h) {}
    AAXHOST_UNKNOWN
    ACFRESULT query (const acfIID& iid, void** out) override
    {
        if (iid == IID_IACFUnknown || (iid == IID_IAAXPropertyMapV1 && version >= 1) || (iid == IID_IAAXPropertyMapV2 && version >= 2)
            || (iid == IID_IAAXPropertyMapV3 && version >= 3))
            return give (static_cast<AAX_IACFPropertyMap_V3*> (this), out);
        if (iid == IID_IAAXDescriptionHostV1 && answersDescriptionHost && host != nullptr)
            return host->QueryInterface (iid, out);
        *out = nullptr;
        return ACF_E_NOINTERFACE;
    }
    // Returns 1 when the property is present; v may be null to test presence alone.
    uint8_t GetProperty (AAX_EProperty p, AAX_CPropertyValue* v) const override
    {
        const auto found = values.find (p);
        if (found == values.end())
            return 0;
        if (v != nullptr)
            *v = found->second;
        return 1;
    }
    AAX_Result AddProperty (AAX_EProperty p, AAX_CPropertyValue v) override
    {
        values[p] = v;
        return 0;
    }
    // Erases from both maps, since one property ID may hold a value and a pointer.
    AAX_Result RemoveProperty (AAX_EProperty p) override
    {
        values.erase (p);
        pointers.erase (p);
        return 0;
    }
    // ID-array properties are accepted and dropped, and reading one always reports it absent.
    AAX_Result AddPropertyWithIDArray (AAX_EProperty, const AAX_SPlugInIdentifierTriad*, uint32_t) override { return 0; }
    uint8_t GetPropertyWithIDArray (AAX_EProperty, const AAX_SPlugInIdentifierTriad**, uint32_t*) const override { return 0; }
    // Unlike GetProperty, a null v makes this report 0 even when the pointer is stored.
    uint8_t GetPointerProperty (AAX_EProperty p, const void** v) const override
    {
        const auto found = pointers.find (p);
        if (found == pointers.end() || v == nullptr)
            return 0;
        *v = found->second;
        return 1;
    }
    AAX_Result AddPointerProperty (AAX_EProperty p, const void* v) override
    {
        pointers[p] = v;
        return 0;
    }

    // Public so that ComponentDescriptor and FeatureInfo can read and fill a map directly without
    // going through the interface.
    std::map<int32_t, int32_t> values;
    std::map<int32_t, const void*> pointers;

private:
    int version;
    bool answersDescriptionHost;
    Host* host;
};

class FeatureInfo : public AAX_IACFFeatureInfo, public Object
{
public:
    // Versions is held by reference and must outlive every FeatureInfo.
    FeatureInfo (const Versions& v, Host* h) : versions (v), host (h) {}
    AAXHOST_UNKNOWN
    ACFRESULT query (const acfIID& iid, void** out) override
    {
        if (iid == IID_IACFUnknown || iid == IID_IAAXFeatureInfoV1)
            return give (static_cast<AAX_IACFFeatureInfo*> (this), out);
        *out = nullptr;
        return ACF_E_NOINTERFACE;
    }
    AAX_Result SupportLevel (AAX_ESupportLevel& level) const override
    {
        level = versions.stemSupportLevel;
        return 0;
    }
    AAX_Result AcquireProperties (IACFUnknown** out) override
    {
        // The map is made at version 3 and filled from versions.stemTable; the caller receives the
        // creation's reference and must release it.
        auto* map = new PropertyMap (3, false, host);
        for (const auto& entry : versions.stemTable)
            map->values[entry.first] = entry.second;
        *out = static_cast<AAX_IACFPropertyMap_V3*> (map); // carries the one reference of its creation
        return 0;
    }

private:
    const Versions& versions;
    Host* host;
};

class ComponentDescriptor : public AAX_IACFComponentDescriptor_V3, public Object
{
public:
    // Holding a reference on the Host keeps it alive while any descriptor the plug-in holds still
    // writes into host.nextComponent.
    ComponentDescriptor (int v, Host& h) : version (v), host (h) { host.addRef(); }
    ~ComponentDescriptor() override { host.release(); }
    AAXHOST_UNKNOWN
    ACFRESULT query (const acfIID& iid, void** out) override
    {
        if (iid == IID_IACFUnknown || (iid == IID_IAAXComponentDescriptorV1 && version >= 1)
            || (iid == IID_IAAXComponentDescriptorV2 && version >= 2) || (iid == IID_IAAXComponentDescriptorV3 && version >= 3))
            return give (static_cast<AAX_IACFComponentDescriptor_V3*> (this), out);
        *out = nullptr;
        return ACF_E_NOINTERFACE;
    }
    // Joins each recorded call with "; ", e.g. "Clear; AudioIn 0; AudioOut 1"; AddComponent logs
    // this whole string.
    void call (const std::string& c)
    {
        if (! component.calls.empty())
            component.calls += "; ";
        component.calls += c;
    }
    AAX_Result Clear() override { call ("Clear"); return 0; }
    AAX_Result AddReservedField (AAX_CFieldIndex f, uint32_t) override { call ("Reserved " + std::to_string (f)); return 0; }
    AAX_Result AddAudioIn (AAX_CFieldIndex f) override { call ("AudioIn " + std::to_string (f)); return 0; }
    AAX_Result AddAudioOut (AAX_CFieldIndex f) override { call ("AudioOut " + std::to_string (f)); return 0; }
    AAX_Result AddAudioBufferLength (AAX_CFieldIndex f) override { call ("BufferLength " + std::to_string (f)); return 0; }
    AAX_Result AddSampleRate (AAX_CFieldIndex f) override { call ("SampleRate " + std::to_string (f)); return 0; }
    AAX_Result AddClock (AAX_CFieldIndex f) override { call ("Clock " + std::to_string (f)); return 0; }
    AAX_Result AddSideChainIn (AAX_CFieldIndex f) override { call ("SideChainIn " + std::to_string (f)); return 0; }
    AAX_Result AddDataInPort (AAX_CFieldIndex f, uint32_t s, AAX_EDataInPortType t) override
    {
        call ("DataInPort " + std::to_string (f) + " size " + std::to_string (s) + " type " + std::to_string (t));
        return 0;
    }
    AAX_Result AddAuxOutputStem (AAX_CFieldIndex f, int32_t s, const char* n) override
    {
        call ("AuxOutputStem " + std::to_string (f) + " " + hex32 ((uint32_t) s) + " " + text (n));
        return 0;
    }
    AAX_Result AddPrivateData (AAX_CFieldIndex f, int32_t s, uint32_t o) override
    {
        call ("PrivateData " + std::to_string (f) + " size " + std::to_string (s) + " options " + std::to_string (o));
        // Instance sizes its private field buffers from these declared sizes.
        component.privateDataSizes[f] = s;
        return 0;
    }
    AAX_Result AddDmaInstance (AAX_CFieldIndex f, AAX_EDmaMode) override { call ("Dma " + std::to_string (f)); return 0; }
    AAX_Result AddMIDINode (AAX_CFieldIndex f, AAX_EMIDINodeType t, const char* n, uint32_t m) override
    {
        call ("MIDINode " + std::to_string (f) + " type " + std::to_string (t) + " " + text (n) + " mask " + hex32 (m));
        return 0;
    }
    AAX_Result AddProcessProc_Native (AAX_CProcessProc proc, IACFUnknown* properties, AAX_CInstanceInitProc init,
                                      AAX_CBackgroundProc background, AAX_CTypeID* outID) override
    {
        // Only whether each callback was supplied is logged, as set or null, since the addresses
        // change from run to run.
        std::string line = "ProcessProc_Native proc " + std::string (proc != nullptr ? "set" : "null") + " init "
                           + (init != nullptr ? "set" : "null") + " background " + (background != nullptr ? "set" : "null")
                           + " properties";
        // Properties can be read only when the unknown is one of this host's own maps; otherwise
        // the line ends at "properties".
        ACFPtrQuery map (properties);
        if (map.map != nullptr)
            for (const auto& entry : map.map->values)
            {
                line += " " + std::to_string (entry.first) + "=" + hex32 ((uint32_t) entry.second);
                // Kept on the component so Instance can take the input and output stem formats
                // from them.
                component.properties[entry.first] = entry.second;
            }
        call (line);
        component.processProc = proc;
        // Each process proc gets the next value of a counter shared by all descriptors of this
        // Host.
        if (outID != nullptr)
            *outID = ++host.nextComponent;
        return 0;
    }
    // Recorded by name only; no process proc is stored, so render has nothing to call for such a
    // component.
    AAX_Result AddProcessProc_TI (const char*, const char*, IACFUnknown*, const char*, const char*, AAX_CTypeID* outID) override
    {
        call ("ProcessProc_TI");
        if (outID != nullptr)
            *outID = ++host.nextComponent;
        return 0;
    }
    AAX_Result AddMeters (AAX_CFieldIndex f, const AAX_CTypeID*, uint32_t c) override
    {
        call ("Meters " + std::to_string (f) + " count " + std::to_string (c));
        return 0;
    }
    AAX_Result AddTemporaryData (AAX_CFieldIndex f, uint32_t s) override
    {
        call ("TemporaryData " + std::to_string (f) + " size " + std::to_string (s));
        return 0;
    }
    // Takes the native proc from the map's pointer property and goes through
    // AddProcessProc_Native, so it is logged and stored the same way. outIDs gets that ID followed
    // by a 0 terminator when it has room for two.
    AAX_Result AddProcessProc (IACFUnknown* properties, AAX_CTypeID* outIDs, int32_t size) override
    {
        const void* proc = nullptr;
        ACFPtrQuery map (properties);
        if (map.map != nullptr)
            map.map->GetPointerProperty (AAX_eProperty_NativeProcessProc, &proc);
        AAX_CTypeID id = 0;
        const AAX_Result result = AddProcessProc_Native ((AAX_CProcessProc) proc, properties, nullptr, nullptr, &id);
        if (outIDs != nullptr && size >= 2)
        {
            outIDs[0] = id;
            outIDs[1] = 0;
        }
        return result;
    }

    // The host's own property map behind an unknown the plug-in passes.
    struct ACFPtrQuery
    {
        // Queries V1 and casts to the host's own class; a map from elsewhere casts to null. The
        // query's reference is released at once, so map is borrowed and lives only as long as the
        // caller's unknown does.
        explicit ACFPtrQuery (IACFUnknown* unknown)
        {
            AAX_IACFPropertyMap* v1 = nullptr;
            if (unknown != nullptr && unknown->QueryInterface (IID_IAAXPropertyMapV1, (void**) &v1) == 0)
            {
                map = dynamic_cast<PropertyMap*> (v1);
                v1->Release();
            }
        }
        PropertyMap* map = nullptr;
    };

    // What the plug-in described; AddComponent copies it out by value, so later calls on this
    // descriptor do not change what was added.
    Component component;

private:
    int version;
    Host& host;
};

class EffectDescriptor : public AAX_IACFEffectDescriptor_V2, public Object
{
public:
    // Each descriptor takes the next effect number, so its log lines read "effect[0].",
    // "effect[1]." in creation order.
    EffectDescriptor (int v, Host& h) : version (v), host (h), index (host.nextEffect++) { host.addRef(); }
    ~EffectDescriptor() override { host.release(); }
    AAXHOST_UNKNOWN
    ACFRESULT query (const acfIID& iid, void** out) override
    {
        if (iid == IID_IACFUnknown || (iid == IID_IAAXEffectDescriptorV1 && version >= 1)
            || (iid == IID_IAAXEffectDescriptorV2 && version >= 2))
            return give (static_cast<AAX_IACFEffectDescriptor_V2*> (this), out);
        *out = nullptr;
        return ACF_E_NOINTERFACE;
    }
    std::string prefix() const { return "effect[" + std::to_string (index) + "]."; }
    AAX_Result AddComponent (IACFUnknown* unknown) override
    {
        AAX_IACFComponentDescriptor* component = nullptr;
        // A component the plug-in passes must answer the version 1 descriptor query; anything else
        // is logged as null and refused.
        if (unknown == nullptr || unknown->QueryInterface (IID_IAAXComponentDescriptorV1, (void**) &component) != 0)
        {
            host.log.add (prefix() + "AddComponent null");
            return AAX_ERROR_NULL_OBJECT;
        }
        auto* ours = dynamic_cast<ComponentDescriptor*> (component);
        // For example: "effect[0].AddComponent[0] Clear; AudioIn 0; AudioOut 1".
        host.log.add (prefix() + "AddComponent[" + std::to_string (components.size()) + "] " + ours->component.calls);
        components.push_back (ours->component);
        // Drops the query's reference; the copy pushed above keeps the data.
        component->Release();
        return 0;
    }
    AAX_Result AddName (const char* name) override { host.log.add (prefix() + "AddName " + text (name)); return 0; }
    AAX_Result AddCategory (uint32_t c) override { host.log.add (prefix() + "AddCategory " + hex32 (c)); return 0; }
    AAX_Result AddCategoryBypassParameter (uint32_t c, const char* id) override
    {
        host.log.add (prefix() + "AddCategoryBypassParameter " + hex32 (c) + " " + text (id));
        return 0;
    }
    AAX_Result AddProcPtr (void* proc, AAX_CProcPtrID id) override
    {
        host.log.add (prefix() + "AddProcPtr " + std::to_string (id) + (proc != nullptr ? " set" : " null"));
        (id == AAX_eProcPtrID_Create_EffectGUI ? createGUI : createEffect) = proc;
        return 0;
    }
    AAX_Result SetProperties (IACFUnknown*) override { host.log.add (prefix() + "SetProperties"); return 0; }
    AAX_Result AddResourceInfo (AAX_EResourceType t, const char* info) override
    {
        host.log.add (prefix() + "AddResourceInfo " + std::to_string (t) + " " + text (info));
        return 0;
    }
    AAX_Result AddMeterDescription (AAX_CTypeID id, const char* name, IACFUnknown*) override
    {
        host.log.add (prefix() + "AddMeterDescription " + hex32 (id) + " " + text (name));
        return 0;
    }
    AAX_Result AddControlMIDINode (AAX_CTypeID id, AAX_EMIDINodeType t, const char* name, uint32_t mask) override
    {
        host.log.add (prefix() + "AddControlMIDINode " + hex32 (id) + " " + std::to_string (t) + " " + text (name) + " " + hex32 (mask));
        return 0;
    }

    std::vector<Component> components;
    void* createEffect = nullptr;
    void* createGUI = nullptr;

private:
    int version;
    Host& host;
    int index;
};

// Attributes are accepted and not stored; reading one back reports no interface.
class PluginDefinition : public IACFPluginDefinition, public Object
{
public:
    AAXHOST_UNKNOWN
    ACFRESULT query (const acfIID& iid, void** out) override
    {
        if (iid == IID_IACFUnknown || iid == IID_IACFPluginDefinition || iid == IID_IACFDefinition)
            return give (static_cast<IACFPluginDefinition*> (this), out);
        *out = nullptr;
        return ACF_E_NOINTERFACE;
    }
    ACFRESULT DefineAttribute (const _acfUID&, uint32_t, const void*, uint32_t) override { return 0; }
    ACFRESULT GetAttributeInfo (const _acfUID&, uint32_t*, uint32_t*) override { return ACF_E_NOINTERFACE; }
    ACFRESULT CopyAttribute (const _acfUID&, uint32_t, void*, uint32_t) override { return ACF_E_NOINTERFACE; }
};

class Collection : public AAX_IACFCollection, public Object
{
public:
    explicit Collection (Host& h) : host (h) { host.addRef(); }
    ~Collection() override { host.release(); }
    AAXHOST_UNKNOWN
    ACFRESULT query (const acfIID& iid, void** out) override
    {
        if (iid == IID_IACFUnknown || iid == IID_IAAXCollectionV1)
            return give (static_cast<AAX_IACFCollection*> (this), out);
        // Answered only when versions.pluginDefinition is on. The new object is handed over with
        // its creation reference rather than through give, so the caller holds exactly one.
        if (iid == IID_IACFPluginDefinition && host.versions.pluginDefinition)
        {
            // The definition the host keeps after registration.
            auto* definition = new PluginDefinition();
            *out = static_cast<IACFPluginDefinition*> (definition);
            return 0;
        }
        *out = nullptr;
        return ACF_E_NOINTERFACE;
    }
    AAX_Result ReservedCollection3() override { return 0; }
    AAX_Result ReservedCollection4() override { return 0; }
    AAX_Result ReservedCollection5() override { return 0; }
    AAX_Result ReservedCollection6() override { return 0; }
    // Copies the effect's components and creators into host.registration. A second AddEffect
    // replaces the first, so registration holds the last effect added, and a null ID is stored as
    // an empty string.
    AAX_Result AddEffect (const char* id, IACFUnknown* unknown) override
    {
        AAX_IACFEffectDescriptor* descriptor = nullptr;
        if (unknown == nullptr || unknown->QueryInterface (IID_IAAXEffectDescriptorV1, (void**) &descriptor) != 0)
            return AAX_ERROR_NULL_OBJECT;
        auto* ours = dynamic_cast<EffectDescriptor*> (descriptor);
        // Logs "collection.AddEffect" with the quoted ID and the number of components added so
        // far.
        host.log.add ("collection.AddEffect " + text (id) + " components " + std::to_string (ours->components.size()));
        host.registration.effectID = id != nullptr ? id : "";
        host.registration.components = ours->components;
        host.registration.createEffect = ours->createEffect;
        host.registration.createGUI = ours->createGUI;
        // Releases only the query's reference; the plug-in still owns the descriptor it passed.
        descriptor->Release();
        return 0;
    }
    AAX_Result SetManufacturerName (const char* name) override { host.log.add ("collection.SetManufacturerName " + text (name)); return 0; }
    AAX_Result AddPackageName (const char* name) override { host.log.add ("collection.AddPackageName " + text (name)); return 0; }
    AAX_Result SetPackageVersion (uint32_t v) override { host.log.add ("collection.SetPackageVersion " + hex32 (v)); return 0; }
    AAX_Result SetProperties (IACFUnknown*) override { host.log.add ("collection.SetProperties"); return 0; }

private:
    Host& host;
};

// An empty page table: each count reads zero and every change is accepted and dropped.
class PageTable : public AAX_IACFPageTable_V2, public Object
{
public:
    explicit PageTable (int v) : version (v) {}
    AAXHOST_UNKNOWN
    ACFRESULT query (const acfIID& iid, void** out) override
    {
        if (iid == IID_IACFUnknown || (iid == IID_IAAXPageTableV1 && version >= 1) || (iid == IID_IAAXPageTableV2 && version >= 2))
            return give (static_cast<AAX_IACFPageTable_V2*> (this), out);
        *out = nullptr;
        return ACF_E_NOINTERFACE;
    }
    AAX_Result Clear() override { return 0; }
    // Always reports empty, as 1.
    AAX_Result Empty (uint8_t& e) const override { e = 1; return 0; }
    AAX_Result GetNumPages (int32_t& c) const override { c = 0; return 0; }
    AAX_Result InsertPage (int32_t) override { return 0; }
    AAX_Result RemovePage (int32_t) override { return 0; }
    AAX_Result GetNumMappedParameterIDs (int32_t, int32_t& c) const override { c = 0; return 0; }
    AAX_Result ClearMappedParameter (int32_t, int32_t) override { return 0; }
    AAX_Result GetMappedParameterID (int32_t, int32_t, AAX_IString&) const override { return 0; }
    AAX_Result MapParameterID (const char*, int32_t, int32_t) override { return 0; }
    AAX_Result GetNumParametersWithNameVariations (int32_t& c) const override { c = 0; return 0; }
    AAX_Result GetNameVariationParameterIDAtIndex (int32_t, AAX_IString&) const override { return 0; }
    AAX_Result GetNumNameVariationsForParameter (const char*, int32_t& c) const override { c = 0; return 0; }
    AAX_Result GetParameterNameVariationAtIndex (const char*, int32_t, AAX_IString&, int32_t&) const override { return 0; }
    AAX_Result GetParameterNameVariationOfLength (const char*, int32_t, AAX_IString&) const override { return 0; }
    AAX_Result ClearParameterNameVariations() override { return 0; }
    AAX_Result ClearNameVariationsForParameter (const char*) override { return 0; }
    AAX_Result SetParameterNameVariation (const char*, const AAX_IString&, int32_t) override { return 0; }

private:
    int version;
};

//==============================================================================
Host::Host (const Versions& v, Log& l) : versions (v), log (l) {}

ACFRESULT Host::query (const acfIID& iid, void** out)
{
    // The component factory and the description host are offered only when enabled, so a plug-in
    // can be run against a host that lacks them.
    if (iid == IID_IACFUnknown || (iid == IID_IACFComponentFactory && versions.componentFactory))
        return give (static_cast<IACFComponentFactory*> (this), out);
    if (iid == IID_IAAXDescriptionHostV1 && versions.descriptionHost)
        return give (static_cast<AAX_IACFDescriptionHost*> (this), out);
    *out = nullptr;
    return ACF_E_NOINTERFACE;
}

// Builds the object for a class ID whose version is above zero, keeping it both as Object for
// release and as the unknown to query. After the query, the creation's reference is dropped: on
// success the caller's reference keeps the object, and on failure the count falls to zero and the
// object is deleted.
ACFRESULT Host::CreateInstance (const acfCLSID& clsid, IACFUnknown*, const acfIID& iid, void** out)
{
    *out = nullptr;
    Object* made = nullptr;
    IACFUnknown* unknown = nullptr;
    if (clsid == AAXCompID_HostServices && versions.hostServices > 0)
    {
        auto* o = new HostServices (versions.hostServices, log);
        made = o;
        unknown = static_cast<AAX_IACFHostServices_V3*> (o);
    }
    else if (clsid == AAXCompID_AAXCollection && versions.collection > 0)
    {
        auto* o = new Collection (*this);
        made = o;
        unknown = static_cast<AAX_IACFCollection*> (o);
    }
    else if (clsid == AAXCompID_AAXEffectDescriptor && versions.effectDescriptor > 0)
    {
        auto* o = new EffectDescriptor (versions.effectDescriptor, *this);
        made = o;
        unknown = static_cast<AAX_IACFEffectDescriptor_V2*> (o);
    }
    else if (clsid == AAXCompID_AAXComponentDescriptor && versions.componentDescriptor > 0)
    {
        auto* o = new ComponentDescriptor (versions.componentDescriptor, *this);
        made = o;
        unknown = static_cast<AAX_IACFComponentDescriptor_V3*> (o);
    }
    else if (clsid == AAXCompID_AAXPropertyMap && versions.propertyMap > 0)
    {
        auto* o = new PropertyMap (versions.propertyMap, versions.descriptionHost, this);
        made = o;
        unknown = static_cast<AAX_IACFPropertyMap_V3*> (o);
    }
    if (made == nullptr)
        return ACF_E_NOINTERFACE;
    const ACFRESULT result = unknown->QueryInterface (iid, out);
    made->release(); // the creation's own reference; the query holds one if it succeeded
    return result;
}

// Only the stem-format feature is known, and only with a nonzero support level; the FeatureInfo
// goes out with its creation reference.
AAX_Result Host::AcquireFeatureProperties (const _acfUID& feature, IACFUnknown** info)
{
    *info = nullptr;
    if (! (feature == AAXATTR_ClientFeature_StemFormat) || versions.stemSupportLevel == 0)
        return AAX_ERROR_NULL_OBJECT;
    *info = static_cast<AAX_IACFFeatureInfo*> (new FeatureInfo (versions, this));
    return 0;
}

//==============================================================================
Context::Context (const Versions& v, Log& l) : versions (v), log (l) {}

// Each interface family is gated by its own Versions entry. Effect-parameter queries are forwarded
// to effectForGUI when it is set, so a GUI can reach the effect through its controller.
ACFRESULT Context::query (const acfIID& iid, void** out)
{
    const int c = versions.controller;
    if (iid == IID_IACFUnknown || (iid == IID_IAAXControllerV1 && c >= 1) || (iid == IID_IAAXControllerV2 && c >= 2)
        || (iid == IID_IAAXControllerV3 && c >= 3))
        return give (static_cast<AAX_IACFController_V3*> (this), out);
    if ((iid == IID_IAAXPageTableController && versions.pageTableController >= 1)
        || (iid == IID_IAAXPageTableControllerV2 && versions.pageTableController >= 2))
        return give (static_cast<AAX_IACFPageTableController_V2*> (this), out);
    if (iid == IID_IAAXAutomationDelegateV1 && versions.automationDelegate)
        return give (static_cast<AAX_IACFAutomationDelegate*> (this), out);
    if ((iid == IID_IAAXTransportV1 && versions.transport >= 1) || (iid == IID_IAAXTransportV2 && versions.transport >= 2))
        return give (static_cast<AAX_IACFTransport_V2*> (this), out);
    if (iid == IID_IACFComponentFactory && versions.componentFactory)
        return give (static_cast<IACFComponentFactory*> (this), out);
    if (iid == IID_IAAXEffectParametersV1 && effectForGUI != nullptr)
        return effectForGUI->QueryInterface (iid, out);
    *out = nullptr;
    return ACF_E_NOINTERFACE;
}

AAX_Result Context::GetEffectID (AAX_IString* id) const { id->Set ("com.vornaksound.grimward"); return 0; }
// Reports whatever the test stored in sampleRate.
AAX_Result Context::GetSampleRate (float* rate) const { *rate = sampleRate; return 0; }
AAX_Result Context::GetInputStemFormat (AAX_EStemFormat* f) const { *f = inputFormat; return 0; }
AAX_Result Context::GetOutputStemFormat (AAX_EStemFormat* f) const { *f = outputFormat; return 0; }
AAX_Result Context::GetSignalLatency (int32_t* s) const { *s = 0; return 0; }
AAX_Result Context::GetCycleCount (AAX_EProperty, int32_t* c) const { *c = 0; return 0; }
// TOD location, automation timestamp and native sample location all report samplePosition, which
// render advances by each block's frames.
AAX_Result Context::GetTODLocation (int64_t* l) const { *l = samplePosition; return 0; }
AAX_Result Context::SetSignalLatency (int32_t s) { log.add ("controller.SetSignalLatency " + std::to_string (s)); return 0; }
AAX_Result Context::SetCycleCount (AAX_EProperty*, int32_t*, int32_t) { return 0; }
// Keeps only the latest packet per field and counts every post. The lock matters because render
// reads the bypass packet under the same mutex.
AAX_Result Context::PostPacket (AAX_CFieldIndex field, const void* data, uint32_t size)
{
    const std::lock_guard<std::mutex> guard (lock);
    packets[field].assign ((const unsigned char*) data, (const unsigned char*) data + size);
    ++packetCounts[field];
    return 0;
}
AAX_Result Context::GetCurrentMeterValue (AAX_CTypeID, float* v) const { *v = 0; return 0; }
AAX_Result Context::GetMeterPeakValue (AAX_CTypeID, float* v) const { *v = 0; return 0; }
AAX_Result Context::ClearMeterPeakValue (AAX_CTypeID) const { return 0; }
AAX_Result Context::GetMeterClipped (AAX_CTypeID, uint8_t* c) const { *c = 0; return 0; }
AAX_Result Context::ClearMeterClipped (AAX_CTypeID) const { return 0; }
AAX_Result Context::GetMeterCount (uint32_t* c) const { *c = 0; return 0; }
// Always reports an error and no packet; MIDI reaches the effect only through midiIn during
// render.
AAX_Result Context::GetNextMIDIPacket (AAX_CFieldIndex*, AAX_CMidiPacket*) { return AAX_ERROR_NULL_OBJECT; }
AAX_Result Context::SendNotification (AAX_CTypeID type, const void*, uint32_t size)
{
    log.add ("controller.SendNotification " + hex32 (type) + " size " + std::to_string (size));
    return 0;
}
AAX_Result Context::GetHybridSignalLatency (int32_t* s) const { *s = 0; return 0; }
AAX_Result Context::GetCurrentAutomationTimestamp (int64_t* t) const { *t = samplePosition; return 0; }
AAX_Result Context::GetHostName (AAX_IString* n) const { n->Set ("grw-aax-test-host"); return 0; }
AAX_Result Context::GetPlugInTargetPlatform (int32_t* p) const { *p = 1; return 0; }
AAX_Result Context::GetIsAudioSuite (uint8_t* a) const { *a = audioSuite ? 1 : 0; return 0; }
AAX_Result Context::CopyTableForEffect (AAX_CTypeID, AAX_CTypeID, AAX_CTypeID, uint32_t, int32_t, IACFUnknown*) const { return 0; }
AAX_Result Context::CopyTableOfLayoutForEffect (const char*, const char*, uint32_t, int32_t, IACFUnknown*) const { return 0; }
AAX_Result Context::CopyTableForEffectFromFile (const char*, AAX_ETextEncoding, AAX_CTypeID, AAX_CTypeID, AAX_CTypeID, uint32_t,
                                                int32_t, IACFUnknown*) const { return 0; }
AAX_Result Context::CopyTableOfLayoutFromFile (const char*, AAX_ETextEncoding, const char*, uint32_t, int32_t, IACFUnknown*) const { return 0; }

// Duplicates are kept, and UnregisterParameter removes only the first match, so two registrations
// need two removals.
AAX_Result Context::RegisterParameter (const char* id)
{
    const std::lock_guard<std::mutex> guard (lock);
    registered.emplace_back (id);
    return 0;
}
AAX_Result Context::UnregisterParameter (const char* id)
{
    const std::lock_guard<std::mutex> guard (lock);
    for (auto it = registered.begin(); it != registered.end(); ++it)
        if (*it == id)
        {
            registered.erase (it);
            break;
        }
    return 0;
}
// The request is logged and queued but reaches the effect only when confirmRequests runs. Logging
// happens before the lock, since Log has its own.
AAX_Result Context::PostSetValueRequest (const char* id, double value) const
{
    log.add ("automation.request " + std::string (id) + " " + std::to_string (value));
    const std::lock_guard<std::mutex> guard (lock);
    pendingRequests.emplace_back (id, value);
    return 0;
}
// Repeated posts for one ID keep only the newest value.
AAX_Result Context::PostCurrentValue (const char* id, double value) const
{
    const std::lock_guard<std::mutex> guard (lock);
    currentValues[id] = value;
    return 0;
}
AAX_Result Context::PostTouchRequest (const char* id) { log.add ("automation.touch " + std::string (id)); return 0; }
AAX_Result Context::PostReleaseRequest (const char* id) { log.add ("automation.release " + std::string (id)); return 0; }
AAX_Result Context::GetTouchState (const char*, uint8_t* t) { *t = 0; return 0; }

// The queue is swapped out under the lock and the effect is called after the lock is released.
// std::mutex is not recursive, so an effect that posts a new request inside the update does not
// deadlock; such requests wait for the next call.
void Context::confirmRequests (AAX_IACFEffectParameters* effect)
{
    std::vector<std::pair<std::string, double>> requests;
    {
        const std::lock_guard<std::mutex> guard (lock);
        requests.swap (pendingRequests);
    }
    for (const auto& request : requests)
        effect->UpdateParameterNormalizedValue (request.first.c_str(), request.second, 0);
}

// The transport is fixed: 120 bpm, 4/4 and stopped.
AAX_Result Context::GetCurrentTempo (double* bpm) const { *bpm = 120.0; return 0; }
AAX_Result Context::GetCurrentMeter (int32_t* n, int32_t* d) const { *n = 4; *d = 4; return 0; }
AAX_Result Context::IsTransportPlaying (bool* p) const { *p = false; return 0; }
AAX_Result Context::GetCurrentTickPosition (int64_t* t) const { *t = 0; return 0; }
AAX_Result Context::GetCurrentLoopPosition (bool* l, int64_t* s, int64_t* e) const { *l = false; *s = 0; *e = 0; return 0; }
AAX_Result Context::GetCurrentNativeSampleLocation (int64_t* l) const { *l = samplePosition; return 0; }
AAX_Result Context::GetCustomTickPosition (int64_t* t, int64_t) const { *t = 0; return 0; }
AAX_Result Context::GetBarBeatPosition (int32_t* b, int32_t* be, int64_t* t, int64_t) const { *b = 1; *be = 1; *t = 0; return 0; }
AAX_Result Context::GetTicksPerQuarter (uint32_t* t) const { *t = 960000; return 0; }
AAX_Result Context::GetCurrentTicksPerBeat (uint32_t* t) const { *t = 960000; return 0; }
AAX_Result Context::GetTimelineSelectionStartPosition (int64_t* l) const { *l = 0; return 0; }
AAX_Result Context::GetTimeCodeInfo (AAX_EFrameRate* r, int32_t* o) const { *r = 0; *o = 0; return 0; }
AAX_Result Context::GetFeetFramesInfo (AAX_EFeetFramesRate* r, int64_t* o) const { *r = 0; *o = 0; return 0; }
AAX_Result Context::IsMetronomeEnabled (int32_t* e) const { *e = 0; return 0; }

// Only page tables can be made here, and only when versions.pageTable is nonzero.
ACFRESULT Context::CreateInstance (const acfCLSID& clsid, IACFUnknown*, const acfIID& iid, void** out)
{
    *out = nullptr;
    if (! (clsid == AAXCompID_PageTable) || versions.pageTable == 0)
        return ACF_E_NOINTERFACE;
    auto* table = new PageTable (versions.pageTable);
    const ACFRESULT result = table->QueryInterface (iid, out);
    // Drops the creation's reference; a failed query therefore deletes the table.
    table->release();
    return result;
}

//==============================================================================
ACFRESULT ViewBase::query (const acfIID& iid, void** out)
{
    // Both view container versions answer with the same object.
    if (iid == IID_IACFUnknown || iid == IID_IAAXViewContainerV1 || iid == IID_IAAXViewContainerV2)
        return give (static_cast<AAX_IACFViewContainer_V2*> (this), out);
    *out = nullptr;
    return ACF_E_NOINTERFACE;
}

AAX_Result ViewBase::GetModifiers (uint32_t* modifiers)
{
    *modifiers = 0;
    return 0;
}

//==============================================================================
Instance::Instance (const Registration& registration, const Versions& versions, Log& log, size_t componentIndex)
    : component (registration.components.at (componentIndex))
{
    // The Context is made and given the component's stem formats before the effect exists, so
    // Initialize already sees them; a missing property leaves the Context's own default.
    hostContext = new Context (versions, log);
    const auto in = component.properties.find (AAX_eProperty_InputStemFormat);
    const auto out = component.properties.find (AAX_eProperty_OutputStemFormat);
    if (in != component.properties.end())
        hostContext->inputFormat = in->second;
    if (out != component.properties.end())
        hostContext->outputFormat = out->second;

    // createEffect is called as a function with no arguments returning an unknown; without one the
    // instance has no effect.
    auto create = (IACFUnknown * (*) ()) registration.createEffect;
    if (create == nullptr)
        return;
    IACFUnknown* unknown = create();
    // The effect must answer the version 4 parameter interface; any failure leaves effect null.
    if (unknown == nullptr || unknown->QueryInterface (IID_IAAXEffectParametersV4, (void**) &effect) != 0)
    {
        effect = nullptr;
        return;
    }
    effect->Initialize (static_cast<AAX_IACFController_V3*> (hostContext));

    // Fields 6 to 9 each get a zeroed buffer of the component's declared private data size, or 8
    // bytes when none was declared. Each buffer is passed to ResetFieldData, and render relies on
    // privateFields[0..3] matching fields 6..9 in this order.
    for (int field = 6; field <= 9; ++field)
    {
        const auto size = component.privateDataSizes.find (field);
        privateFields.emplace_back (size != component.privateDataSizes.end() ? (size_t) size->second : 8u, 0);
        effect->ResetFieldData (field, privateFields.back().data(), (uint32_t) privateFields.back().size());
    }
}

// Uninitialize comes before Release, and the Context goes last, so the controller the effect was
// given stays valid through its teardown.
Instance::~Instance()
{
    if (effect != nullptr)
    {
        effect->Uninitialize();
        effect->Release();
    }
    if (hostContext != nullptr)
        hostContext->release();
}

int Instance::inputChannels() const
{
    // The low 16 bits of the stem format are taken as the channel count; the None format counts as
    // 0 inputs.
    return hostContext->inputFormat == AAX_eStemFormat_None ? 0 : (hostContext->inputFormat & 0xFFFF);
}

int Instance::outputChannels() const
{
    // Uses the same low 16 bits as the input count, but with no special case for None.
    return hostContext->outputFormat & 0xFFFF;
}

// When a packet of at least 4 bytes was posted to field 3, its first 4 bytes become bypassPort;
// otherwise the previous value stays.
void Instance::render (std::vector<std::vector<float>>& out, int frames, const std::vector<AAX_CMidiPacket>& midi)
{
    if (coefficientsOnRender)
        effect->GenerateCoefficients();
    {
        const std::lock_guard<std::mutex> guard (hostContext->lock);
        const auto packet = hostContext->packets.find (3);
        if (packet != hostContext->packets.end() && packet->second.size() >= 4)
            std::memcpy (&bypassPort, packet->second.data(), 4);
    }
    // At least one silent input channel is made even with no inputs, so the pointer array is never
    // empty. For 0 inputs, 2 outputs and 512 frames, that gives one zeroed input and two zeroed
    // outputs of 512.
    inputs.assign ((size_t) std::max (1, inputChannels()), std::vector<float> ((size_t) frames, 0.0f));
    out.assign ((size_t) outputChannels(), std::vector<float> ((size_t) frames, 0.0f));
    std::vector<float*> inPointers, outPointers;
    for (auto& channel : inputs)
        inPointers.push_back (channel.data());
    for (auto& channel : out)
        outPointers.push_back (channel.data());
    midiIn.set (midi);
    int32_t length = frames;

    // Every pointer here refers to locals or members, valid only for the duration of the
    // processProc call below.
    GrwAAXAlgorithmContext context {};
    context.inputChannels = inPointers.data();
    context.outputChannels = outPointers.data();
    context.bufferLength = &length;
    context.bypass = &bypassPort;
    context.midiIn = &midiIn;
    context.midiOut = &midiOut;
    // privateFields[0] to [3] back fields 6 to 9, as laid out in the constructor.
    context.instance = (void**) privateFields[0].data();
    context.prepared = (int32_t*) privateFields[1].data();
    context.meterTaps = privateFields[2].data();
    context.sideChain = privateFields[3].data();
    // The process proc takes a begin and an end pointer into an array of instance contexts, here
    // exactly one.
    void* instances[] = { &context };
    component.processProc (instances, instances + 1);
    // Advances the clock that GetTODLocation and related calls report.
    hostContext->samplePosition += frames;
}

// Swapping leaves midiOut.posted empty, so each packet is taken once.
std::vector<AAX_CMidiPacket> Instance::takeMidiOut()
{
    std::vector<AAX_CMidiPacket> taken;
    taken.swap (midiOut.posted);
    return taken;
}

// The header plus the data plus 8 spare zero bytes; 100 data bytes give kAAXChunkHeaderSize + 108.
std::vector<char> makeChunkBuffer (uint32_t dataSize)
{
    return std::vector<char> ((size_t) kAAXChunkHeaderSize + dataSize + 8, 0);
}

// A chunk whose ID, size or contents cannot be read is skipped, not reported. The ID is written
// before and after GetChunk, so the saved header carries it even if the effect rewrote the header.
std::vector<std::pair<AAX_CTypeID, std::vector<char>>> Instance::saveChunks()
{
    std::vector<std::pair<AAX_CTypeID, std::vector<char>>> chunks;
    int32_t count = 0;
    effect->GetNumberOfChunks (&count);
    for (int32_t i = 0; i < count; ++i)
    {
        AAX_CTypeID id = 0;
        uint32_t size = 0;
        if (effect->GetChunkIDFromIndex (i, &id) != 0 || effect->GetChunkSize (id, &size) != 0)
            continue;
        auto buffer = makeChunkBuffer (size);
        chunkOf (buffer)->fChunkID = id;
        if (effect->GetChunk (id, chunkOf (buffer)) != 0)
            continue;
        chunkOf (buffer)->fChunkID = id;
        chunks.emplace_back (id, buffer);
    }
    return chunks;
}

AAX_Result Instance::loadChunk (AAX_CTypeID id, const std::vector<char>& chunk)
{
    // The buffer is read as a whole chunk, header included, as saveChunks produces it.
    return effect->SetChunk (id, reinterpret_cast<const AAX_SPlugInChunk*> (chunk.data()));
}

//==============================================================================
std::string Library::binaryOf (const std::string& bundle)
{
    namespace fs = std::filesystem;
    // A path that is not a folder is taken as the binary itself. A folder maps to
    // Contents/x86_64-linux/NAME.so, where "A.aaxplugin/" normalizes to an empty filename, so its
    // parent's name gives "A.so".
    std::error_code ec;
    const auto folder = fs::path (bundle).lexically_normal();
    if (! fs::is_directory (folder, ec))
        return bundle;
    // NAME.aaxplugin/Contents/x86_64-linux/NAME.so, as the bundle's layout has it.
    auto name = folder.filename();
    if (name.empty())
        name = folder.parent_path().filename();
    return (folder / "Contents" / "x86_64-linux" / name.replace_extension (".so")).string();
}

// Returns an empty string when every check passes. It checks that the file exists and is regular,
// and that it has the ELF magic, a whole 64-bit little-endian header, the expected program header
// size, program headers inside the file, and each loadable segment inside the file.
std::string Library::whyNotLoadable (const std::string& binary)
{
    struct stat status {};
    if (::stat (binary.c_str(), &status) != 0)
        return errno == ENOENT ? "no such file" : std::strerror (errno);
    if (S_ISDIR (status.st_mode))
        return "it is a folder";
    if (! S_ISREG (status.st_mode))
        return "it is not a regular file";
    const int fd = ::open (binary.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::strerror (errno);
    const auto size = (uint64_t) status.st_size;
    // True only when every requested byte was read.
    const auto readAt = [fd] (void* into, size_t bytes, uint64_t at) {
        return ::pread (fd, into, bytes, (off_t) at) == (ssize_t) bytes;
    };
    // For example: "it is cut short: its ELF header ends at byte 64, the file at byte 20".
    const auto cutShort = [size] (const std::string& what, uint64_t end) {
        return "it is cut short: " + what + " at byte " + std::to_string (end) + ", the file at byte " + std::to_string (size);
    };

    std::string why;
    Elf64_Ehdr header {};
    // Files shorter than the magic are rejected before any read is trusted.
    if (size < SELFMAG || ! readAt (header.e_ident, SELFMAG, 0) || std::memcmp (header.e_ident, ELFMAG, SELFMAG) != 0)
        why = "it is not an ELF file";
    else if (size < sizeof (header) || ! readAt (&header, sizeof (header), 0))
        why = cutShort ("its ELF header ends", sizeof (header));
    else if (header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB)
        why = "it is not a 64-bit little-endian ELF file";
    else if (header.e_phentsize != sizeof (Elf64_Phdr))
        why = "its program headers are " + std::to_string (header.e_phentsize) + " bytes each, not " + std::to_string (sizeof (Elf64_Phdr));
    else if (const auto headersEnd = (uint64_t) header.e_phoff + (uint64_t) header.e_phnum * sizeof (Elf64_Phdr);
             header.e_phoff > size || headersEnd > size)
        why = cutShort ("its program headers end", headersEnd);
    else
    {
        // The loader maps each loadable segment's bytes from the file: a page past the file's end
        // is a bus error at the first touch, inside the loader.
        int loadable = 0;
        // Stops at the first reason found. p_filesz is compared with size - p_offset only after
        // p_offset <= size is known, so the check cannot wrap around the way p_offset + p_filesz
        // could.
        for (uint64_t i = 0; i < header.e_phnum && why.empty(); ++i)
        {
            Elf64_Phdr segment {};
            if (! readAt (&segment, sizeof (segment), header.e_phoff + i * sizeof (segment)))
                why = std::strerror (errno);
            else if (segment.p_type == PT_LOAD && (++loadable, segment.p_offset > size || segment.p_filesz > size - segment.p_offset))
                why = cutShort ("its loadable segment " + std::to_string (loadable) + " ends", segment.p_offset + segment.p_filesz);
        }
    }
    ::close (fd);
    return why;
}

// The order is: find the binary, require it inside a bundle folder, check it with whyNotLoadable,
// open it, then resolve the entry points. A failure at any step fills error and returns false.
bool Library::load (const std::string& path, std::string& error)
{
    const auto binary = binaryOf (path);
    std::error_code ec;
    // binary differs from path only when path was a folder, i.e. a bundle.
    if (binary != path && ! std::filesystem::is_regular_file (binary, ec))
    {
        // The folder is named by the caller already: the library by its place inside it.
        const auto inside = std::filesystem::path (binary).lexically_relative (std::filesystem::path (path).lexically_normal()).string();
        error = "it has no library " + inside + " (a bundle folder NAME.aaxplugin keeps Contents/x86_64-linux/NAME.so)";
        return false;
    }
    // For a bundle, each message names the library inside it, e.g. "its library A.so: no such
    // file".
    const auto inBundle = binary != path ? "its library " + std::filesystem::path (binary).filename().string() + ": " : std::string();
    if (const auto why = whyNotLoadable (binary); ! why.empty())
    {
        error = inBundle + why;
        return false;
    }
    // Never closed: the framework inside keeps threads and statics for the process's lifetime. A
    // path without a slash would be looked for along the library path instead.
    const auto opened = binary.find ('/') == std::string::npos ? "./" + binary : binary;
    // RTLD_NOW resolves every symbol at once, so a missing dependency fails here and not at a
    // later call; RTLD_LOCAL keeps the plug-in's symbols out of the global namespace.
    handle = ::dlopen (opened.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
    {
        // The loader's text starts with the path it was given, which the caller names already.
        error = ::dlerror();
        // rfind at position 0 is a prefix test; only a leading "path: " is cut.
        if (error.rfind (opened + ": ", 0) == 0)
            error.erase (0, opened.size() + 2);
        error = inBundle + error;
        return false;
    }
    registerPlugin = (ACFRegisterPluginFn) ::dlsym (handle, "ACFRegisterPlugin");
    registerComponent = (ACFRegisterComponentFn) ::dlsym (handle, "ACFRegisterComponent");
    getClassFactory = (ACFGetClassFactoryFn) ::dlsym (handle, "ACFGetClassFactory");
    canUnloadNow = (ACFCanUnloadNowFn) ::dlsym (handle, "ACFCanUnloadNow");
    startup = (ACFStartupFn) ::dlsym (handle, "ACFStartup");
    shutdown = (ACFShutdownFn) ::dlsym (handle, "ACFShutdown");
    getSDKVersion = (ACFGetSDKVersionFn) ::dlsym (handle, "ACFGetSDKVersion");
    // All seven entry points are required; a single missing one rejects the bundle.
    if (registerPlugin == nullptr || registerComponent == nullptr || getClassFactory == nullptr || canUnloadNow == nullptr
        || startup == nullptr || shutdown == nullptr || getSDKVersion == nullptr)
    {
        error = "the bundle lacks an ACF entry point";
        return false;
    }
    return true;
}
} // namespace aaxhost
