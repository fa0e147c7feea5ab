// The description wrappers used while a host registers the plug-in.

#include "host/aax/AAX_CHostServices.h"
#include "host/aax/AAX_VCollection.h"

#include <algorithm>
#include <mutex>

namespace
{
// A host object of `clsid` from the host's component factory, version 1 first.
template <class T>
void aaxDescCreateFromHost (ACFPtr<T>& holder, IACFUnknown* host, const acfCLSID& clsid, const acfIID& iid)
{
    ACFPtr<IACFComponentFactory> factory;
    acfQuery (factory, host, IID_IACFComponentFactory);
    // Nothing is returned, so callers test the holder itself, as in if (v1), to learn whether the
    // host made the object.
    acfCreate (holder, factory.get(), clsid, iid);
}

// Turns a property-map wrapper into the object handed to the host, which is the newest interface
// its GetIUnknown finds, so a null map reaches the host as null.
IACFUnknown* aaxDescMapObject (AAX_IPropertyMap* map)
{
    return map != nullptr ? map->GetIUnknown() : nullptr;
}
} // namespace

//==============================================================================
AAX_VPropertyMap* AAX_VPropertyMap::Create (IACFUnknown* host)
{
    // Returns null, with no map allocated, when there is no host or the host gives no component
    // factory. Past that point a map is always returned, even if the factory then fails to make
    // V1, in which case its V1 calls give AAX_ERROR_NULL_OBJECT or false.
    if (host == nullptr)
        return nullptr;
    ACFPtr<IACFComponentFactory> factory;
    acfQuery (factory, host, IID_IACFComponentFactory);
    if (! factory)
        return nullptr;
    // The caller owns the new wrapper; the collection and descriptors below keep theirs in
    // propertyMaps and delete them when destroyed.
    auto* map = new AAX_VPropertyMap();
    map->InitWithFactory (factory.get(), host);
    return map;
}

AAX_VPropertyMap* AAX_VPropertyMap::Acquire (IACFUnknown* propertyMap)
{
    // Wraps an existing host map, passing the same object as both map and host, so the description
    // host can only come from the map itself.
    auto* map = new AAX_VPropertyMap();
    map->InitWithPropertyMap (propertyMap, propertyMap);
    return map;
}

void AAX_VPropertyMap::InitWithFactory (IACFComponentFactory* factory, IACFUnknown* host)
{
    if (factory == nullptr)
        return;
    // V2 and V3 are asked for only when V1 exists, so a failed V1 leaves all three empty.
    acfCreate (v1, factory, AAXCompID_AAXPropertyMap, IID_IAAXPropertyMapV1);
    if (v1)
    {
        acfQuery (v2, v1.get(), IID_IAAXPropertyMapV2);
        acfQuery (v3, v1.get(), IID_IAAXPropertyMapV3);
    }
    // The description host is looked for on the host first, then the factory, then the newer map
    // interfaces and V1 last; the first object that answers wins and the loop stops.
    IACFUnknown* const candidates[] = { host, factory, v2.get(), v3.get(), v1.get() };
    for (IACFUnknown* candidate : candidates)
    {
        acfQuery (descriptionHost, candidate, IID_IAAXDescriptionHostV1);
        if (descriptionHost)
            break;
    }
}

void AAX_VPropertyMap::InitWithPropertyMap (IACFUnknown* map, IACFUnknown* host)
{
    if (map == nullptr)
        return;
    // Each version is queried on the same object, so v1, v2 and v3 can each be present or empty on
    // its own.
    acfQuery (v1, map, IID_IAAXPropertyMapV1);
    acfQuery (v2, map, IID_IAAXPropertyMapV2);
    acfQuery (v3, map, IID_IAAXPropertyMapV3);
    acfQuery (descriptionHost, host, IID_IAAXDescriptionHostV1);
    // Falls back to the map object when the given host offers no description host; through Acquire
    // both are the same object anyway.
    if (! descriptionHost)
        acfQuery (descriptionHost, map, IID_IAAXDescriptionHostV1);
}

bool AAX_VPropertyMap::GetProperty (AAX_EProperty property, AAX_CPropertyValue* value) const
{
    // A nonzero host result means the property was found; without V1 nothing is ever found.
    return v1 ? v1->GetProperty (property, value) != 0 : false;
}

bool AAX_VPropertyMap::GetPointerProperty (AAX_EProperty property, const void** value) const
{
    // With a V3 map the host answers. Otherwise only pointers kept by the fallback in
    // AddPointerProperty can be found, and a null value pointer or an unknown property gives false
    // with *value untouched.
    if (v3)
        return v3->GetPointerProperty (property, value) != 0;
    if (value == nullptr)
        return false;
    const auto found = localPointers.find (property);
    if (found == localPointers.end())
        return false;
    *value = found->second;
    return true;
}

AAX_Result AAX_VPropertyMap::AddProperty (AAX_EProperty property, AAX_CPropertyValue value)
{
    // An older host (no description host) cannot know the newer stem formats: refuse them here.
    if ((property == AAX_eProperty_InputStemFormat || property == AAX_eProperty_OutputStemFormat) && ! descriptionHost)
    {
        // The upper 16 bits of the value, read as a signed index. 0x00030004 gives 3 and passes;
        // 0x000D0000 gives 13 and is refused; upper bits 0xFFFF give -1, refused unless the value
        // is exactly AAX_eStemFormat_None or AAX_eStemFormat_Any.
        const int16_t index = (int16_t) (((uint32_t) value) >> 16);
        const bool noStem = value == AAX_eStemFormat_None || value == AAX_eStemFormat_Any;
        if (index >= 13 || (index < 0 && ! noStem))
            return AAX_ERROR_PROPERTY_UNDEFINED;
    }
    // Values that pass the check, and every property when a description host exists, go straight
    // to V1.
    return v1 ? v1->AddProperty (property, value) : AAX_ERROR_NULL_OBJECT;
}

AAX_Result AAX_VPropertyMap::AddPointerProperty (AAX_EProperty property, const void* value)
{
    // A V3 map stores the pointer in the host. Without it the pointer is kept in localPointers,
    // but only for ids in PointerPropertiesUsedByAddProcessProc; any other id gets
    // AAX_ERROR_UNIMPLEMENTED. Adding the same id again replaces the earlier pointer.
    if (v3)
        return v3->AddPointerProperty (property, value);
    if (AAX_VComponentDescriptor::PointerPropertiesUsedByAddProcessProc().count (property) == 0)
        return AAX_ERROR_UNIMPLEMENTED;
    localPointers[property] = value;
    return AAX_SUCCESS;
}

AAX_Result AAX_VPropertyMap::AddPointerProperty (AAX_EProperty property, const char* value)
{
    // The cast is needed: passing value as const char* would pick this same overload again and
    // recurse without end.
    return AddPointerProperty (property, (const void*) value);
}

AAX_Result AAX_VPropertyMap::RemoveProperty (AAX_EProperty property)
{
    return v1 ? v1->RemoveProperty (property) : AAX_ERROR_NULL_OBJECT;
}

AAX_Result AAX_VPropertyMap::AddPropertyWithIDArray (AAX_EProperty property, const AAX_SPlugInIdentifierTriad* ids, uint32_t count)
{
    // ID arrays exist only in V2, so an older map gives AAX_ERROR_UNIMPLEMENTED rather than
    // AAX_ERROR_NULL_OBJECT, as AddControlMIDINode and AddTemporaryData do further down.
    return v2 ? v2->AddPropertyWithIDArray (property, ids, count) : AAX_ERROR_UNIMPLEMENTED;
}

bool AAX_VPropertyMap::GetPropertyWithIDArray (AAX_EProperty property, const AAX_SPlugInIdentifierTriad** ids, uint32_t* count) const
{
    return v2 ? v2->GetPropertyWithIDArray (property, ids, count) != 0 : false;
}

// Hands out the newest interface present, V3 then V2 then V1, so the host receives the most
// capable view; null when V1 was never made.
IACFUnknown* AAX_VPropertyMap::GetIUnknown()
{
    if (v3)
        return v3.get();
    if (v2)
        return v2.get();
    return v1.get();
}

//==============================================================================
AAX_VFeatureInfo::AAX_VFeatureInfo (IACFUnknown* feature, const _acfUID& id) : featureID (id)
{
    // info stays empty when the object lacks the feature-info interface, and SupportLevel then
    // gives AAX_ERROR_NULL_OBJECT; featureID is kept either way.
    acfQuery (info, feature, IID_IAAXFeatureInfoV1);
}

AAX_Result AAX_VFeatureInfo::SupportLevel (AAX_ESupportLevel& level) const
{
    return info ? info->SupportLevel (level) : AAX_ERROR_NULL_OBJECT;
}

AAX_IPropertyMap* AAX_VFeatureInfo::AcquireProperties() const
{
    if (! info)
        return nullptr;
    IACFUnknown* unknown = nullptr;
    // A nonzero result or a null object both mean no properties and give nullptr.
    if (info->AcquireProperties (&unknown) != 0 || unknown == nullptr)
        return nullptr;
    // Acquire wraps the object as both map and description host. The wrapper is kept nowhere in
    // this file, so the caller takes it.
    AAX_VPropertyMap* map = AAX_VPropertyMap::Acquire (unknown);
    // The host handed the map out with a reference of its own; the wrapper holds its own now.
    unknown->Release();
    return map;
}

AAX_VDescriptionHost::AAX_VDescriptionHost (IACFUnknown* host)
{
    acfQuery (descriptionHost, host, IID_IAAXDescriptionHostV1);
    // The definition is queried apart from the description host, so either can be present without
    // the other.
    acfQuery (hostDefinition, host, IID_IACFDefinition);
}

AAX_IFeatureInfo* AAX_VDescriptionHost::AcquireFeatureProperties (const _acfUID& feature) const
{
    if (! descriptionHost)
        return nullptr;
    IACFUnknown* unknown = nullptr;
    if (descriptionHost->AcquireFeatureProperties (feature, &unknown) != 0 || unknown == nullptr)
        return nullptr;
    // As with AcquireProperties, the caller takes the new wrapper, and Release drops the reference
    // the host handed out.
    auto* info = new AAX_VFeatureInfo (unknown, feature);
    unknown->Release();
    return info;
}

//==============================================================================
AAX_VCollection::AAX_VCollection (IACFUnknown* h) : host (h), descriptionHost (h)
{
    // The collection holds its own reference on the host for its whole lifetime; each descriptor
    // it creates takes its own as well.
    if (host != nullptr)
        host->AddRef();
    aaxDescCreateFromHost (collection, host, AAXCompID_AAXCollection, IID_IAAXCollectionV1);
}

AAX_VCollection::~AAX_VCollection()
{
    // Descriptors and maps from NewDescriptor and NewPropertyMap are owned here, so pointers
    // handed out stay valid until this destructor runs. The collection object is dropped before
    // the host reference, so the host is still held while it is released.
    for (auto* descriptor : descriptors)
        delete descriptor;
    for (auto* map : propertyMaps)
        delete map;
    collection.clear();
    if (host != nullptr)
        host->Release();
}

AAX_IEffectDescriptor* AAX_VCollection::NewDescriptor()
{
    // Each descriptor gets the same host, so its host objects come from the same component
    // factory.
    auto* descriptor = new AAX_VEffectDescriptor (host);
    descriptors.push_back (descriptor);
    return descriptor;
}

AAX_Result AAX_VCollection::AddEffect (const char* effectID, AAX_IEffectDescriptor* descriptor)
{
    // A missing collection object and a null descriptor both give AAX_ERROR_NULL_OBJECT.
    if (! collection || descriptor == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    // The descriptor must come from NewDescriptor, since the static_cast does not check its type.
    return collection->AddEffect (effectID, static_cast<AAX_VEffectDescriptor*> (descriptor)->GetIUnknown());
}

AAX_Result AAX_VCollection::SetManufacturerName (const char* name)
{
    // Like the other forwarders, gives AAX_ERROR_NULL_OBJECT when the host could not make the
    // collection object.
    return collection ? collection->SetManufacturerName (name) : AAX_ERROR_NULL_OBJECT;
}

AAX_Result AAX_VCollection::AddPackageName (const char* name)
{
    return collection ? collection->AddPackageName (name) : AAX_ERROR_NULL_OBJECT;
}

AAX_Result AAX_VCollection::SetPackageVersion (uint32_t version)
{
    return collection ? collection->SetPackageVersion (version) : AAX_ERROR_NULL_OBJECT;
}

AAX_IPropertyMap* AAX_VCollection::NewPropertyMap()
{
    // A failed Create gives null and nothing is tracked; a map that was made is owned by the
    // collection.
    AAX_VPropertyMap* map = AAX_VPropertyMap::Create (host);
    if (map != nullptr)
        propertyMaps.push_back (map);
    return map;
}

AAX_Result AAX_VCollection::SetProperties (AAX_IPropertyMap* properties)
{
    return collection ? collection->SetProperties (aaxDescMapObject (properties)) : AAX_ERROR_NULL_OBJECT;
}

AAX_IDescriptionHost* AAX_VCollection::DescriptionHost()
{
    // The pointer is to a member, so it lives as long as the collection; null when Supported() is
    // false.
    return descriptionHost.Supported() ? &descriptionHost : nullptr;
}

const AAX_IDescriptionHost* AAX_VCollection::DescriptionHost() const
{
    return descriptionHost.Supported() ? &descriptionHost : nullptr;
}

IACFDefinition* AAX_VCollection::HostDefinition() const
{
    // Unlike DescriptionHost, this does not check Supported().
    return descriptionHost.HostDefinition();
}

//==============================================================================
AAX_VEffectDescriptor::AAX_VEffectDescriptor (IACFUnknown* h) : host (h)
{
    // Same pattern as the collection: its own host reference, V1 from the factory, and V2 asked
    // for only when V1 exists.
    if (host != nullptr)
        host->AddRef();
    aaxDescCreateFromHost (v1, host, AAXCompID_AAXEffectDescriptor, IID_IAAXEffectDescriptorV1);
    if (v1)
        acfQuery (v2, v1.get(), IID_IAAXEffectDescriptorV2);
}

AAX_VEffectDescriptor::~AAX_VEffectDescriptor()
{
    // Components and maps created here are owned here; V2 and V1 are released, newest first,
    // before the host reference is dropped.
    for (auto* component : components)
        delete component;
    for (auto* map : propertyMaps)
        delete map;
    v2.clear();
    v1.clear();
    if (host != nullptr)
        host->Release();
}

AAX_IComponentDescriptor* AAX_VEffectDescriptor::NewComponentDescriptor()
{
    auto* component = new AAX_VComponentDescriptor (host);
    components.push_back (component);
    return component;
}

AAX_Result AAX_VEffectDescriptor::AddComponent (AAX_IComponentDescriptor* component)
{
    if (! v1)
        return AAX_ERROR_NULL_OBJECT;
    // A null component is passed on as null; a non-null one must come from NewComponentDescriptor,
    // since the static_cast does not check.
    return v1->AddComponent (component != nullptr ? static_cast<AAX_VComponentDescriptor*> (component)->GetIUnknown() : nullptr);
}

AAX_Result AAX_VEffectDescriptor::AddName (const char* name)
{
    return v1 ? v1->AddName (name) : AAX_ERROR_NULL_OBJECT;
}

AAX_Result AAX_VEffectDescriptor::AddCategory (uint32_t category)
{
    return v1 ? v1->AddCategory (category) : AAX_ERROR_NULL_OBJECT;
}

AAX_Result AAX_VEffectDescriptor::AddCategoryBypassParameter (uint32_t category, const char* id)
{
    return v1 ? v1->AddCategoryBypassParameter (category, id) : AAX_ERROR_NULL_OBJECT;
}

AAX_Result AAX_VEffectDescriptor::AddProcPtr (void* proc, AAX_CProcPtrID procID)
{
    return v1 ? v1->AddProcPtr (proc, procID) : AAX_ERROR_NULL_OBJECT;
}

AAX_IPropertyMap* AAX_VEffectDescriptor::NewPropertyMap()
{
    AAX_VPropertyMap* map = AAX_VPropertyMap::Create (host);
    if (map != nullptr)
        propertyMaps.push_back (map);
    return map;
}

AAX_Result AAX_VEffectDescriptor::SetProperties (AAX_IPropertyMap* properties)
{
    return v1 ? v1->SetProperties (aaxDescMapObject (properties)) : AAX_ERROR_NULL_OBJECT;
}

AAX_Result AAX_VEffectDescriptor::AddResourceInfo (AAX_EResourceType type, const char* info)
{
    return v1 ? v1->AddResourceInfo (type, info) : AAX_ERROR_NULL_OBJECT;
}

AAX_Result AAX_VEffectDescriptor::AddMeterDescription (AAX_CTypeID id, const char* name, AAX_IPropertyMap* properties)
{
    return v1 ? v1->AddMeterDescription (id, name, aaxDescMapObject (properties)) : AAX_ERROR_NULL_OBJECT;
}

AAX_Result AAX_VEffectDescriptor::AddControlMIDINode (AAX_CTypeID id, AAX_EMIDINodeType type, const char* name, uint32_t mask)
{
    return v2 ? v2->AddControlMIDINode (id, type, name, mask) : AAX_ERROR_UNIMPLEMENTED;
}

//==============================================================================
AAX_VComponentDescriptor::AAX_VComponentDescriptor (IACFUnknown* h) : host (h)
{
    if (host != nullptr)
        host->AddRef();
    // V2 and V3 are queried only when V1 exists; without V3, AddProcessProc takes its fallback
    // path.
    aaxDescCreateFromHost (v1, host, AAXCompID_AAXComponentDescriptor, IID_IAAXComponentDescriptorV1);
    if (v1)
    {
        acfQuery (v2, v1.get(), IID_IAAXComponentDescriptorV2);
        acfQuery (v3, v1.get(), IID_IAAXComponentDescriptorV3);
    }
}

AAX_VComponentDescriptor::~AAX_VComponentDescriptor()
{
    // Maps go first, then V3, V2 and V1, and the host reference last.
    for (auto* map : propertyMaps)
        delete map;
    v3.clear();
    v2.clear();
    v1.clear();
    if (host != nullptr)
        host->Release();
}

// The ids the fallback in AAX_VPropertyMap::AddPointerProperty accepts when the host map has no V3
// interface; any other id is refused there with AAX_ERROR_UNIMPLEMENTED.
const std::set<AAX_EProperty>& AAX_VComponentDescriptor::PointerPropertiesUsedByAddProcessProc()
{
    // A function-local static: built once, safely, whichever thread comes first.
    static const std::set<AAX_EProperty> properties { 36, 37, 38, 39, 40, 41, 42 };
    return properties;
}

// Each method below returns the result of the V1 call, or AAX_ERROR_NULL_OBJECT when the host
// never made V1.
#define GRW_AAX_V1(call) return v1 ? v1->call : AAX_ERROR_NULL_OBJECT
AAX_Result AAX_VComponentDescriptor::Clear() { GRW_AAX_V1 (Clear()); }
AAX_Result AAX_VComponentDescriptor::AddAudioIn (AAX_CFieldIndex f) { GRW_AAX_V1 (AddAudioIn (f)); }
AAX_Result AAX_VComponentDescriptor::AddAudioOut (AAX_CFieldIndex f) { GRW_AAX_V1 (AddAudioOut (f)); }
AAX_Result AAX_VComponentDescriptor::AddAudioBufferLength (AAX_CFieldIndex f) { GRW_AAX_V1 (AddAudioBufferLength (f)); }
AAX_Result AAX_VComponentDescriptor::AddSampleRate (AAX_CFieldIndex f) { GRW_AAX_V1 (AddSampleRate (f)); }
AAX_Result AAX_VComponentDescriptor::AddClock (AAX_CFieldIndex f) { GRW_AAX_V1 (AddClock (f)); }
AAX_Result AAX_VComponentDescriptor::AddSideChainIn (AAX_CFieldIndex f) { GRW_AAX_V1 (AddSideChainIn (f)); }
AAX_Result AAX_VComponentDescriptor::AddDataInPort (AAX_CFieldIndex f, uint32_t s, AAX_EDataInPortType t) { GRW_AAX_V1 (AddDataInPort (f, s, t)); }
AAX_Result AAX_VComponentDescriptor::AddAuxOutputStem (AAX_CFieldIndex f, int32_t s, const char* n) { GRW_AAX_V1 (AddAuxOutputStem (f, s, n)); }
AAX_Result AAX_VComponentDescriptor::AddPrivateData (AAX_CFieldIndex f, int32_t s, uint32_t o) { GRW_AAX_V1 (AddPrivateData (f, s, o)); }
AAX_Result AAX_VComponentDescriptor::AddDmaInstance (AAX_CFieldIndex f, AAX_EDmaMode m) { GRW_AAX_V1 (AddDmaInstance (f, m)); }
AAX_Result AAX_VComponentDescriptor::AddMeters (AAX_CFieldIndex f, const AAX_CTypeID* ids, uint32_t c) { GRW_AAX_V1 (AddMeters (f, ids, c)); }
AAX_Result AAX_VComponentDescriptor::AddMIDINode (AAX_CFieldIndex f, AAX_EMIDINodeType t, const char* n, uint32_t m) { GRW_AAX_V1 (AddMIDINode (f, t, n, m)); }
AAX_Result AAX_VComponentDescriptor::AddReservedField (AAX_CFieldIndex f, uint32_t t) { GRW_AAX_V1 (AddReservedField (f, t)); }
#undef GRW_AAX_V1

AAX_Result AAX_VComponentDescriptor::AddTemporaryData (AAX_CFieldIndex field, uint32_t size)
{
    // Only a V2 descriptor takes temporary data.
    return v2 ? v2->AddTemporaryData (field, size) : AAX_ERROR_UNIMPLEMENTED;
}

AAX_IPropertyMap* AAX_VComponentDescriptor::NewPropertyMap() const
{
    // The method is const yet records the map, so this descriptor still owns and deletes it.
    AAX_VPropertyMap* map = AAX_VPropertyMap::Create (host);
    if (map != nullptr)
        propertyMaps.push_back (map);
    return map;
}

AAX_IPropertyMap* AAX_VComponentDescriptor::DuplicatePropertyMap (AAX_IPropertyMap* source) const
{
    // The copy is made through NewPropertyMap, so this descriptor owns it; a null source yields
    // that new, empty map.
    AAX_IPropertyMap* copy = NewPropertyMap();
    if (copy == nullptr || source == nullptr)
        return copy;
    // Probes every property id from 10 to 401 inclusive; ids outside that range are not copied. A
    // plain value is tried first and a pointer value only if it is absent. The results of
    // AddProperty and AddPointerProperty are not checked, so a refused property does not appear in
    // the copy.
    for (AAX_EProperty property = 10; property <= 401; ++property)
    {
        AAX_CPropertyValue value = 0;
        const void* pointer = nullptr;
        if (source->GetProperty (property, &value))
            copy->AddProperty (property, value);
        else if (source->GetPointerProperty (property, &pointer))
            copy->AddPointerProperty (property, pointer);
    }
    return copy;
}

AAX_Result AAX_VComponentDescriptor::AddProcessProc_Native (AAX_CProcessProc proc, AAX_IPropertyMap* properties,
                                                            AAX_CInstanceInitProc init, AAX_CBackgroundProc background,
                                                            AAX_CTypeID* outID)
{
    return v1 ? v1->AddProcessProc_Native (proc, aaxDescMapObject (properties), init, background, outID) : AAX_ERROR_NULL_OBJECT;
}

AAX_Result AAX_VComponentDescriptor::AddProcessProc_TI (const char* dll, const char* proc, AAX_IPropertyMap* properties,
                                                        const char* init, const char* background, AAX_CTypeID* outID)
{
    return v1 ? v1->AddProcessProc_TI (dll, proc, aaxDescMapObject (properties), init, background, outID) : AAX_ERROR_NULL_OBJECT;
}

AAX_Result AAX_VComponentDescriptor::AddProcessProc (AAX_IPropertyMap* properties, AAX_CTypeID* outIDs, int32_t outIDsSize)
{
    // A V3 descriptor takes the whole map and fills outIDs itself. Otherwise the plug-in IDs
    // present in the map decide which older registrations are made.
    if (v3)
        return v3->AddProcessProc (aaxDescMapObject (properties), outIDs, outIDsSize);
    if (properties == nullptr || ! v1)
        return AAX_ERROR_NULL_OBJECT;

    AAX_CPropertyValue unused = 0;
    // Only presence matters; the values read into unused are discarded.
    const bool hasNative = properties->GetProperty (AAX_eProperty_PlugInID_Native, &unused);
    const bool hasAudioSuite = properties->GetProperty (AAX_eProperty_PlugInID_AudioSuite, &unused);
    const bool hasTI = properties->GetProperty (AAX_eProperty_PlugInID_TI, &unused);
    std::vector<AAX_CTypeID> ids;
    AAX_Result result = AAX_SUCCESS;

    // Clears out first, so a missing pointer property leaves null rather than an uninitialized
    // value.
    const auto pointerOf = [properties] (AAX_EProperty property, const void*& out) {
        out = nullptr;
        return properties->GetPointerProperty (property, &out);
    };

    // A Native ID or an AudioSuite ID leads to the same single native registration.
    if (hasNative || hasAudioSuite)
    {
        const void *proc, *init, *background;
        // A missing process proc is traced but does not stop the call: registration goes on with a
        // null proc.
        if (! pointerOf (AAX_eProperty_NativeProcessProc, proc))
            AAX_CHostServices::Trace (AAX_eTracePriorityHost_Critical,
                                      "AAX_VComponentDescriptor: ManuallyAddProcessProcs() - no value found for AAX_eProperty_NativeProcessProc");
        pointerOf (AAX_eProperty_NativeInstanceInitProc, init);
        pointerOf (AAX_eProperty_NativeBackgroundProc, background);

        AAX_IPropertyMap* chosen = properties;
        // When the map has a native buffer length, a duplicate without that property is registered
        // instead; the caller's map is left unchanged and is still what the TI registration gets.
        if (properties->GetProperty (AAX_eProperty_NativeAudioBufferLength, &unused))
        {
            AAX_IPropertyMap* copy = DuplicatePropertyMap (properties);
            if (copy != nullptr && copy->GetIUnknown() != nullptr)
            {
                // Failures here only report through HandleAssertFailure. A successful GetProperty
                // makes the copy the chosen map even if RemoveProperty failed.
                if (copy->GetProperty (AAX_eProperty_NativeAudioBufferLength, &unused))
                {
                    const AAX_Result removeNativeAudioBufferLengthResult = copy->RemoveProperty (AAX_eProperty_NativeAudioBufferLength);
                    if (removeNativeAudioBufferLengthResult != AAX_SUCCESS)
                        AAX_CHostServices::HandleAssertFailure (__FILE__, 93, "AAX_SUCCESS == removeNativeAudioBufferLengthResult", 1);
                    chosen = copy;
                }
                else
                {
                    AAX_CHostServices::HandleAssertFailure (__FILE__, 89, "0 != gotPropertySuccess", 1);
                }
            }
        }
        AAX_CTypeID id = 0;
        result = AddProcessProc_Native ((AAX_CProcessProc) proc, chosen, (AAX_CInstanceInitProc) init,
                                        (AAX_CBackgroundProc) background, &id);
        if (result == AAX_SUCCESS)
            ids.push_back (id);
    }

    // TI registration runs only when the native step succeeded or was not needed, since result
    // starts as AAX_SUCCESS; after a native failure that result is returned and TI is skipped.
    if (hasTI && result == AAX_SUCCESS)
    {
        const void *dll, *proc, *init, *background;
        if (! pointerOf (AAX_eProperty_TIDLLFileName, dll))
            AAX_CHostServices::Trace (AAX_eTracePriorityHost_Critical,
                                      "AAX_VComponentDescriptor: ManuallyAddProcessProcs() - no value found for AAX_eProperty_TIDLLFileName");
        if (! pointerOf (AAX_eProperty_TIProcessProc, proc))
            AAX_CHostServices::Trace (AAX_eTracePriorityHost_Critical,
                                      "AAX_VComponentDescriptor: ManuallyAddProcessProcs() - no value found for AAX_eProperty_TIProcessProc");
        pointerOf (AAX_eProperty_TIInstanceInitProcName, init);
        pointerOf (AAX_eProperty_TIBackgroundProcName, background);
        AAX_CTypeID id = 0;
        // Gets the original properties, not the copy made for the native step.
        result = AddProcessProc_TI ((const char*) dll, (const char*) proc, properties, (const char*) init,
                                    (const char*) background, &id);
        if (result == AAX_SUCCESS)
            ids.push_back (id);
    }

    // IDs reach the caller only on success; with a null outIDs they are dropped and only the
    // result is returned.
    if (outIDs != nullptr && result == AAX_SUCCESS)
    {
        // Room is needed for the IDs plus a terminating 0. With outIDsSize 3 and two IDs, 2 >= 3
        // is false and the IDs plus 0 fill all three slots; with outIDsSize 2 the call fails. The
        // int64_t casts keep a negative size negative, so -1 gives overflow even with no IDs.
        if ((int64_t) ids.size() >= (int64_t) outIDsSize)
            return AAX_ERROR_ARGUMENT_BUFFER_OVERFLOW;
        std::copy (ids.begin(), ids.end(), outIDs);
        outIDs[ids.size()] = 0;
    }
    return result;
}
