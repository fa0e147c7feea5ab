/*
 * Declares the binary contract between the plug-in and a host. It covers fixed-width typedefs,
 * fixed-layout structs, 16-byte identifiers with an equality test, result codes, and abstract
 * classes whose vtables both sides must lay out identically. Each versioned interface derives from
 * the previous one and only appends operations, so a pointer to a later version can be used
 * wherever an earlier one is expected. Objects are reached through QueryInterface with one of the
 * identifiers and kept alive with AddRef and Release. The algorithm context struct fixes which
 * pointer sits at which field index. The trailing typedefs give the signatures of the seven
 * exported entry points.
 */
#pragma once

// The component model shared by the plug-in and its hosts: identifiers, the root interface, every
// host interface the binding calls and every plug-in interface a host calls. Both sides compile
// these declarations, so the order of the virtual operations is the contract: never reorder,
// never insert. Positions count from 0 with the three IACFUnknown operations first.

#include <cstddef>
#include <cstdint>
#include <cstring>

// Signed so that AAX_SUCCESS is zero and every listed error code is negative; a caller can test a
// result against zero or against AAX_SUCCESS.
typedef int32_t AAX_Result;
// The ACF failure codes below have the top bit set, so as this signed type they are all negative.
typedef int32_t ACFRESULT;
// Unsigned 32-bit tag used for manufacturer, product, plug-in, chunk, meter and notification
// identifiers alike.
typedef uint32_t AAX_CTypeID;
typedef int32_t AAX_CFieldIndex;
// A bare pointer carries neither a length nor ownership, so any code that keeps an id beyond the
// call needs its own copy of the text.
typedef const char* AAX_CParamID;
// Parameter values cross the boundary as double; the normalized get/set operations use this width
// too.
typedef double AAX_CParamValue;

//==============================================================================
// Identifiers.
struct _acfUID
{
    // The field sizes are 4, 2, 2 and 8 bytes, each naturally aligned, so the struct is 16 bytes
    // with no padding. Both sides therefore agree on its layout byte for byte.
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    // operator== reads these eight bytes as two 32-bit halves rather than one byte at a time.
    uint8_t Data4[8];
};
// Interface and class identifiers are the same type, so either kind can be passed or compared
// wherever the other is accepted.
typedef _acfUID acfIID;
typedef _acfUID acfCLSID;

// memcpy into local integers reads Data4 without casting a byte array to uint32_t*, which avoids
// aliasing and alignment assumptions. Because memcpy copies bytes unchanged, two halves are equal
// exactly when their four bytes are. For example, ids that differ only in the last byte of Data4
// give a1 != b1 and compare unequal.
inline bool operator== (const _acfUID& a, const _acfUID& b)
{
    uint32_t a0, a1, b0, b1;
    std::memcpy (&a0, a.Data4, 4);
    std::memcpy (&a1, a.Data4 + 4, 4);
    std::memcpy (&b0, b.Data4, 4);
    std::memcpy (&b1, b.Data4 + 4, 4);
    return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 && a0 == b0 && a1 == b1;
}
// Defined as the negation of operator== so the two operators can never disagree.
inline bool operator!= (const _acfUID& a, const _acfUID& b) { return ! (a == b); }

// Expands to an inline constexpr variable, so this header can be included in many translation
// units and each identifier still has one definition. The arguments follow the field order, and
// the eight trailing bytes fill Data4 from index 0 to 7.
#define GRW_ACF_UID(name, d1, d2, d3, b0, b1, b2, b3, b4, b5, b6, b7) \
    inline constexpr _acfUID name = { d1, d2, d3, { b0, b1, b2, b3, b4, b5, b6, b7 } };

// Each AAXCompID_ entry is followed by the interface identifiers of the same family. A V2 or V3
// identifier names the extended class with the same suffix declared below.
GRW_ACF_UID (IID_IACFUnknown, 0x00000000, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46)
GRW_ACF_UID (IID_IACFDefinition, 0xE51741F1, 0x7FCF, 0x11D6, 0xAA, 0xC3, 0x00, 0x30, 0x65, 0x42, 0xA0, 0x24)
GRW_ACF_UID (IID_IACFPluginDefinition, 0x00EEF015, 0x7FD0, 0x11D6, 0x84, 0x85, 0x00, 0x30, 0x65, 0x42, 0xA0, 0x24)
GRW_ACF_UID (IID_IACFComponentFactory, 0x382B6A96, 0x7FD0, 0x11D6, 0xBC, 0xFE, 0x00, 0x30, 0x65, 0x42, 0xA0, 0x24)
GRW_ACF_UID (AAXCompID_HostServices, 0x88882C2D, 0xEBBC, 0x42EF, 0xC0, 0xAB, 0x89, 0x81, 0xB0, 0xBD, 0x0C, 0xCA)
GRW_ACF_UID (IID_IAAXHostServicesV1, 0x96D42C2D, 0xEBBC, 0x41EF, 0xB0, 0xAB, 0x99, 0x91, 0xA0, 0xED, 0x0C, 0xCA)
GRW_ACF_UID (IID_IAAXHostServicesV2, 0xA207EE9E, 0xB442, 0x11E4, 0xA7, 0x1E, 0x12, 0xE3, 0xF5, 0x12, 0xA3, 0x38)
GRW_ACF_UID (IID_IAAXHostServicesV3, 0x12BEA399, 0x9A4F, 0x4353, 0x80, 0x98, 0x39, 0x16, 0xFA, 0x71, 0x89, 0x8D)
GRW_ACF_UID (AAXCompID_AAXCollection, 0x89882C2D, 0x77BC, 0x42EF, 0x70, 0x7B, 0x79, 0x81, 0xB7, 0xBD, 0x0C, 0xCA)
GRW_ACF_UID (IID_IAAXCollectionV1, 0x96D42C2D, 0xEBBC, 0x41DF, 0xB1, 0xAB, 0x99, 0x91, 0xA2, 0xEE, 0x0C, 0xCA)
GRW_ACF_UID (AAXCompID_AAXEffectDescriptor, 0x89872C2D, 0x75BC, 0x423F, 0x40, 0x1B, 0xF9, 0xA1, 0xBA, 0xAD, 0x0C, 0xCA)
GRW_ACF_UID (IID_IAAXEffectDescriptorV1, 0x96D42C2D, 0xEBBC, 0x41EF, 0xD1, 0xCB, 0x49, 0x94, 0x42, 0xE4, 0x0F, 0xDA)
GRW_ACF_UID (IID_IAAXEffectDescriptorV2, 0x41ECCC52, 0x416B, 0x4072, 0x84, 0xBD, 0x40, 0xB0, 0x52, 0x10, 0xA7, 0x4C)
GRW_ACF_UID (AAXCompID_AAXComponentDescriptor, 0x94872C3D, 0x95BC, 0x413D, 0xD0, 0xDB, 0xD9, 0xB1, 0x2A, 0xAD, 0x0C, 0xCA)
GRW_ACF_UID (IID_IAAXComponentDescriptorV1, 0x96E42C2D, 0xE2BC, 0x51EF, 0x61, 0xC7, 0x48, 0x99, 0x4A, 0xEB, 0x0C, 0xDA)
GRW_ACF_UID (IID_IAAXComponentDescriptorV2, 0x1895259E, 0xAAA9, 0x4F0F, 0xA9, 0x85, 0x14, 0x98, 0x37, 0xB7, 0x6F, 0x89)
GRW_ACF_UID (IID_IAAXComponentDescriptorV3, 0x979CFCD4, 0x2BCB, 0x43AE, 0x9C, 0xD0, 0x2D, 0x0E, 0xCD, 0x2A, 0xDC, 0xD5)
GRW_ACF_UID (AAXCompID_AAXPropertyMap, 0xA587AD3D, 0xD53C, 0x4ADC, 0xD0, 0xDD, 0xD9, 0xD1, 0x2D, 0xDD, 0xDC, 0xDA)
GRW_ACF_UID (IID_IAAXPropertyMapV1, 0x96EE2C2D, 0xEECC, 0x5EFF, 0xE2, 0xD7, 0xE8, 0x49, 0xE3, 0xE2, 0xEE, 0xEE)
GRW_ACF_UID (IID_IAAXPropertyMapV2, 0x7177DF80, 0x7C9C, 0x11E2, 0xB9, 0x2A, 0x08, 0x00, 0x20, 0x0C, 0x9A, 0x66)
GRW_ACF_UID (IID_IAAXPropertyMapV3, 0x6D4AB208, 0xD34B, 0x4368, 0xB4, 0xF1, 0x58, 0xBC, 0x24, 0x3F, 0x45, 0xC9)
GRW_ACF_UID (IID_IAAXAutomationDelegateV1, 0x9D5E3D3D, 0x42DC, 0x5EFA, 0x22, 0x17, 0xEE, 0xE2, 0xE8, 0xE5, 0x3E, 0x2E)
GRW_ACF_UID (IID_IAAXControllerV1, 0x9D5E3E3D, 0x52DC, 0x5EFB, 0x20, 0x18, 0xDE, 0x1D, 0xE2, 0xE6, 0x3F, 0x4E)
GRW_ACF_UID (IID_IAAXControllerV2, 0x4C59AA0E, 0xD7C0, 0x4205, 0x8B, 0x6C, 0x32, 0x46, 0x8D, 0x42, 0xD2, 0x02)
GRW_ACF_UID (IID_IAAXControllerV3, 0xDD6F168C, 0xDA86, 0x44F8, 0xB8, 0x64, 0xD6, 0xCD, 0x22, 0x19, 0x26, 0xE7)
GRW_ACF_UID (IID_IAAXPageTableController, 0x2E9D35FB, 0xBACC, 0x4B2C, 0xB5, 0xD7, 0xC6, 0xE8, 0x51, 0xF5, 0x69, 0xBD)
GRW_ACF_UID (IID_IAAXPageTableControllerV2, 0x06C6B83E, 0x9D87, 0x4938, 0x8A, 0x38, 0xF8, 0xE4, 0x5B, 0x10, 0xA2, 0x4A)
GRW_ACF_UID (IID_IAAXViewContainerV1, 0x22DA0BBC, 0xD550, 0x4D5E, 0x8C, 0xC6, 0x73, 0x44, 0x83, 0xB8, 0x83, 0x7F)
GRW_ACF_UID (IID_IAAXViewContainerV2, 0x9143A0BE, 0x7A79, 0x4D02, 0xAE, 0x25, 0xAA, 0xDB, 0xA7, 0x6A, 0x50, 0xB2)
GRW_ACF_UID (IID_IAAXTransportV1, 0x5CEE4EF4, 0x6337, 0x4359, 0xB6, 0x3B, 0xFE, 0x58, 0xDC, 0x36, 0x54, 0x3A)
GRW_ACF_UID (IID_IAAXTransportV2, 0x203CBD9F, 0x982C, 0x4FE6, 0xA8, 0x27, 0x07, 0x48, 0x02, 0x57, 0xAE, 0xC3)
GRW_ACF_UID (AAXCompID_PageTable, 0xDBC22879, 0xA24E, 0x4AC6, 0x97, 0x21, 0x93, 0x8B, 0x72, 0xD8, 0xE8, 0x1B)
GRW_ACF_UID (IID_IAAXPageTableV1, 0x33C9E5BE, 0x1CE3, 0x4085, 0x91, 0xA7, 0x09, 0xD6, 0xF8, 0xEE, 0x4B, 0x64)
GRW_ACF_UID (IID_IAAXPageTableV2, 0xD0F25D1B, 0x9C5B, 0x4D2E, 0x8F, 0x1F, 0x45, 0xBC, 0x93, 0x47, 0x32, 0xF7)
GRW_ACF_UID (IID_IAAXDescriptionHostV1, 0xE5BC71DF, 0x4C1F, 0x4CC4, 0x81, 0x4A, 0x5A, 0x7D, 0xD0, 0xE7, 0x0E, 0xF5)
GRW_ACF_UID (IID_IAAXFeatureInfoV1, 0x24545609, 0xA7C4, 0x44D4, 0xAB, 0xB8, 0xCF, 0x13, 0xEA, 0x9D, 0x0B, 0xDF)
GRW_ACF_UID (IID_IAAXEffectParametersV1, 0x964E333D, 0x334C, 0x533F, 0xC2, 0xC7, 0x38, 0x34, 0xC3, 0xC2, 0x3E, 0x3E)
GRW_ACF_UID (IID_IAAXEffectParametersV2, 0xF1F47D06, 0x308F, 0x4CC5, 0x9C, 0x7C, 0x50, 0xA8, 0x3F, 0x8A, 0xB8, 0x13)
GRW_ACF_UID (IID_IAAXEffectParametersV3, 0xD2540E9D, 0x9163, 0x42BB, 0xA6, 0xFD, 0x81, 0xE1, 0x0E, 0xA3, 0x24, 0x98)
GRW_ACF_UID (IID_IAAXEffectParametersV4, 0x2E485536, 0x31A3, 0x4697, 0x9C, 0x16, 0xE5, 0x9B, 0xF6, 0xB2, 0x8A, 0x41)
GRW_ACF_UID (IID_IAAXEffectGUIV1, 0x964E323D, 0x424C, 0x5E1A, 0x22, 0x27, 0x28, 0x24, 0x23, 0x22, 0x2E, 0x1E)
GRW_ACF_UID (AAXATTR_ClientFeature_StemFormat, 0x729DD3E6, 0xD3DC, 0x484C, 0x91, 0x69, 0xF0, 0x64, 0xA0, 0x12, 0x60, 0x1D)
#undef GRW_ACF_UID

//==============================================================================
// Result codes.
enum : int32_t
{
    // AAX_SUCCESS is the only non-negative value in this set. The errors are spread over the
    // -20000 range, so their numbers are not consecutive.
    AAX_SUCCESS = 0,
    AAX_ERROR_INVALID_PARAMETER_ID = -20001,
    AAX_ERROR_INVALID_STRING_CONVERSION = -20002,
    AAX_ERROR_NULL_OBJECT = -20004,
    AAX_ERROR_INVALID_CHUNK_INDEX = -20006,
    AAX_ERROR_INVALID_CHUNK_ID = -20007,
    AAX_ERROR_INCORRECT_CHUNK_SIZE = -20008,
    AAX_ERROR_UNIMPLEMENTED = -20009,
    AAX_ERROR_NOT_INITIALIZED = -20011,
    AAX_ERROR_SIGNED_INT_OVERFLOW = -20033,
    AAX_ERROR_PROPERTY_UNDEFINED = -20039,
    AAX_ERROR_UNKNOWN_EXCEPTION = -20042,
    AAX_ERROR_ARGUMENT_BUFFER_OVERFLOW = -20046
};

// Converting an out-of-range hex literal gives a negative value on two's-complement targets. For
// example, 0x80000004 becomes -2147483644, which also keeps these codes apart from the AAX_ codes
// above.
constexpr ACFRESULT ACF_E_NULLUNKNOWN = (ACFRESULT) 0x80000003;
constexpr ACFRESULT ACF_E_NOINTERFACE = (ACFRESULT) 0x80000004;
constexpr ACFRESULT ACF_E_NULLMEMBER = (ACFRESULT) 0x80000005;
constexpr ACFRESULT ACF_E_UNEXPECTED = (ACFRESULT) 0x8000FFFF;

//==============================================================================
// Plain types that cross the boundary.
typedef int32_t AAX_EProperty;
// Every enumeration that crosses the boundary is a fixed-width integer typedef instead of a C++
// enum, so its size never depends on how a compiler sizes enums. The anonymous enums below only
// supply constants for these typedefs.
typedef int32_t AAX_CPropertyValue;
typedef int32_t AAX_EStemFormat;
typedef int32_t AAX_EParameterType;
typedef int32_t AAX_EUpdateSource;
typedef int32_t AAX_ESupportLevel;
typedef int32_t AAX_EMIDINodeType;
typedef int32_t AAX_EDataInPortType;
typedef int32_t AAX_EResourceType;
typedef int32_t AAX_ETextEncoding;
typedef int32_t AAX_EFrameRate;
typedef int32_t AAX_EFeetFramesRate;
typedef int32_t AAX_EPlugInStrings;
typedef int32_t AAX_EHighlightColor;
typedef int32_t AAX_EComponentInstanceInitAction;
typedef int32_t AAX_EViewContainer_Type;
typedef int32_t AAX_EDmaMode;
// Unsigned, unlike its neighbours, so that the high trace priority constants below can be written
// as plain hex.
typedef uint32_t AAX_ETracePriorityHost;
typedef int32_t AAX_CProcPtrID;

enum : int32_t
{
    // Tags for AddProcPtr, marking which creation function a pointer refers to.
    AAX_eProcPtrID_Create_EffectParameters = 0,
    AAX_eProcPtrID_Create_EffectGUI = 1
};

enum : int32_t
{
    // Node kinds passed to AddMIDINode and AddControlMIDINode.
    AAX_eMIDINodeType_LocalInput = 0,
    AAX_eMIDINodeType_LocalOutput = 1
};

enum : int32_t
{
    // Values that GetType on a view container can be compared against; the meaning of GetPtr's
    // result depends on which one is reported.
    AAX_eViewContainer_Type_NULL = 0,
    AAX_eViewContainer_Type_X11Window = 4
};

// The property numbers the binding and this plug-in's description use.
enum : int32_t
{
    // The numbers are sparse keys for AddProperty, GetProperty and the pointer variants, so each
    // must match the host's numbering exactly. Renumbering one would silently set a different
    // property.
    AAX_eProperty_ManufacturerID = 11,
    AAX_eProperty_ProductID = 12,
    AAX_eProperty_PlugInID_Native = 13,
    AAX_eProperty_PlugInID_AudioSuite = 14,
    AAX_eProperty_PlugInID_TI = 15,
    AAX_eProperty_NativeProcessProc = 36,
    AAX_eProperty_NativeInstanceInitProc = 37,
    AAX_eProperty_NativeBackgroundProc = 38,
    AAX_eProperty_TIDLLFileName = 39,
    AAX_eProperty_TIProcessProc = 40,
    AAX_eProperty_TIInstanceInitProcName = 41,
    AAX_eProperty_TIBackgroundProcName = 42,
    AAX_eProperty_InputStemFormat = 51,
    AAX_eProperty_OutputStemFormat = 52,
    AAX_eProperty_AudioBufferLength = 53,
    AAX_eProperty_NativeAudioBufferLength = 54,
    AAX_eProperty_CanBypass = 60,
    AAX_eProperty_SupportsSideChainInput = 116,
    AAX_eProperty_UsesClientGUI = 304
};

enum : int32_t
{
    // These values are bit patterns, not small ordinals, so they must be compared whole rather
    // than used as indices.
    AAX_eStemFormat_Mono = 0x00000001,
    AAX_eStemFormat_Stereo = 0x00010002,
    AAX_eStemFormat_Ambi_1_ACN = 0x000E0004,
    // The cast keeps these top-bit-set patterns inside int32_t as negative values, the same width
    // the stem format typedef has.
    AAX_eStemFormat_None = (int32_t) 0xFF9C0000,
    AAX_eStemFormat_Any = (int32_t) 0xFFFF0000
};

constexpr int32_t AAX_eSupportLevel_ByProperty = 4;
// Both constants fit below 2^31, so they can be passed to Trace's signed priority without changing
// value.
constexpr uint32_t AAX_eTracePriorityHost_Critical = 0x08000000;
constexpr uint32_t AAX_eTracePriorityHost_High = 0x04000000;
// Event types for the type argument of NotificationReceived and SendNotification.
constexpr uint32_t AAX_eNotificationEvent_SideChainBeingConnected = 0;
constexpr uint32_t AAX_eNotificationEvent_ASPreviewState = 0x41535076;
// A single bit, suitable for AddCategory's unsigned category word.
constexpr uint32_t AAX_ePlugInCategory_SWGenerators = 0x00000800;

// The members are positional across the boundary: vert comes first, so building a size as {width,
// height} would swap the axes.
struct AAX_Point
{
    float vert = 0.0f;
    float horz = 0.0f;
};

// Used by Draw; the member order top, left, width, height is part of the layout.
struct AAX_Rect
{
    float top = 0.0f, left = 0.0f, width = 0.0f, height = 0.0f;
};

// Passed as an array with a count to AddPropertyWithIDArray and read back the same way through
// GetPropertyWithIDArray.
struct AAX_SPlugInIdentifierTriad
{
    AAX_CTypeID mManufacturerID;
    AAX_CTypeID mProductID;
    AAX_CTypeID mPlugInID;
};

// A saved state chunk: a fixed header, then fSize bytes of data.
struct AAX_SPlugInChunkHeader
{
    // These leading members must stay identical to those of AAX_SPlugInChunk so that a header can
    // be read directly from the start of a full chunk.
    int32_t fSize;
    int32_t fVersion;
    AAX_CTypeID fManufacturerID;
    AAX_CTypeID fProductID;
    AAX_CTypeID fPlugInID;
    AAX_CTypeID fChunkID;
    // A fixed 32-byte field; it holds no terminator beyond what fits in those bytes.
    unsigned char fName[32];
};
struct AAX_SPlugInChunk
{
    int32_t fSize;
    int32_t fVersion;
    AAX_CTypeID fManufacturerID;
    AAX_CTypeID fProductID;
    AAX_CTypeID fPlugInID;
    AAX_CTypeID fChunkID;
    unsigned char fName[32];
    // Only one data byte is declared. A real chunk is allocated as the header plus the data
    // length, and fData is read past its declared bound.
    char fData[1];
};
// The header is the offset of fData: six 4-byte members plus the 32-byte name give 56. A chunk
// carrying 100 data bytes therefore needs 156 bytes. sizeof (AAX_SPlugInChunk) would instead count
// the placeholder byte and its padding (60), which is why offsetof is used.
constexpr int32_t kAAXChunkHeaderSize = (int32_t) offsetof (AAX_SPlugInChunk, fData);

// One MIDI message as the host queues it; the time stamp counts samples into the block.
struct AAX_CMidiPacket
{
    uint32_t mTimestamp = 0;
    // mData holds four bytes, so any mLength above 4 would describe bytes that are not there.
    uint32_t mLength = 0;
    unsigned char mData[4] {};
    bool mIsImmediate = false;
};

struct AAX_CMidiStream
{
    // With the default members a stream is empty: mBuffer is null and mBufferSize is zero, so
    // readers check the size before touching the buffer.
    uint32_t mBufferSize = 0;
    AAX_CMidiPacket* mBuffer = nullptr;
};

// Only declared: RenderAudio_Hybrid takes it by pointer, so its layout is never needed here.
struct AAX_SHybridRenderInfo;

//==============================================================================
// The root interface (no virtual destructor: objects die through Release).
class IACFUnknown
{
public:
    // These three operations occupy positions 0 to 2 of every interface below, so any interface
    // pointer can be queried and reference-counted in the same way. On success, out receives a
    // pointer to the interface named by iid.
    virtual ACFRESULT QueryInterface (const acfIID& iid, void** out) = 0;
    // Both operations return the reference count after the change.
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;
};

class IACFComponentFactory : public IACFUnknown
{
public:
    // clsid selects the component to create, and iid the interface whose pointer is written to
    // *out.
    virtual ACFRESULT CreateInstance (const acfCLSID& clsid, IACFUnknown* outer, const acfIID& iid, void** out) = 0;
};

class IACFDefinition : public IACFUnknown
{
public:
    // Attributes are stored as typed byte blocks. GetAttributeInfo reports the type and size held
    // for an attribute, so a caller can size the buffer it passes to CopyAttribute.
    virtual ACFRESULT DefineAttribute (const _acfUID& attribute, uint32_t type, const void* data, uint32_t size) = 0;
    virtual ACFRESULT GetAttributeInfo (const _acfUID& attribute, uint32_t* type, uint32_t* size) = 0;
    virtual ACFRESULT CopyAttribute (const _acfUID& attribute, uint32_t type, void* data, uint32_t size) = 0;
};
// Both subclasses add no operations, so they share IACFDefinition's vtable. They exist only to
// give the export signatures distinct pointer types.
class IACFPluginDefinition : public IACFDefinition {};
class IACFComponentDefinition : public IACFDefinition {};

// Not derived from IACFUnknown and not reference-counted: it is passed as a plain pointer or
// reference, and the callee fills it by calling Set or assigning to it.
class AAX_IString
{
public:
    virtual ~AAX_IString() = default;
    // Length is the current text length and MaxLength the capacity the implementation accepts.
    virtual uint32_t Length() const = 0;
    virtual uint32_t MaxLength() const = 0;
    virtual const char* Get() const = 0;
    virtual void Set (const char* text) = 0;
    virtual AAX_IString& operator= (const AAX_IString& other) = 0;
    virtual AAX_IString& operator= (const char* text) = 0;
};

//==============================================================================
// Host services (trace, stack trace, assertion report).
class AAX_IACFHostServices : public IACFUnknown
{
public:
    // V3 adds a four-argument HandleAssertFailure at position 6, yet this V1 form stays at 3,
    // because removing it would shift Trace and every later operation.
    virtual AAX_Result HandleAssertFailure_V1 (const char* file, int32_t line, const char* note) = 0; // 3
    virtual AAX_Result Trace (int32_t priority, const char* message) = 0;                              // 4
};
class AAX_IACFHostServices_V2 : public AAX_IACFHostServices
{
public:
    // Takes two priorities: one for the message itself and one for the stack trace attached to it.
    virtual AAX_Result StackTrace (int32_t tracePriority, int32_t stackTracePriority, const char* message) = 0; // 5
};
class AAX_IACFHostServices_V3 : public AAX_IACFHostServices_V2
{
public:
    virtual AAX_Result HandleAssertFailure (const char* file, int32_t line, const char* note, int32_t flags) = 0; // 6
};

//==============================================================================
// Description interfaces.
class AAX_IACFPropertyMap : public IACFUnknown
{
public:
    // Returns a one-byte flag instead of an AAX_Result, so its value must not be compared with the
    // error codes. The property value comes back through the out parameter.
    virtual uint8_t GetProperty (AAX_EProperty property, AAX_CPropertyValue* value) const = 0; // 3
    virtual AAX_Result AddProperty (AAX_EProperty property, AAX_CPropertyValue value) = 0;     // 4
    virtual AAX_Result RemoveProperty (AAX_EProperty property) = 0;                            // 5
};
class AAX_IACFPropertyMap_V2 : public AAX_IACFPropertyMap
{
public:
    // Unnamed parameters: the property key, then a triad array with its element count. The getter
    // hands back a pointer to the map's own array together with the count.
    virtual AAX_Result AddPropertyWithIDArray (AAX_EProperty, const AAX_SPlugInIdentifierTriad*, uint32_t) = 0;           // 6
    virtual uint8_t GetPropertyWithIDArray (AAX_EProperty, const AAX_SPlugInIdentifierTriad**, uint32_t*) const = 0; // 7
};
class AAX_IACFPropertyMap_V3 : public AAX_IACFPropertyMap_V2
{
public:
    // Pointer properties get their own pair because an address may not fit the 32-bit
    // AAX_CPropertyValue.
    virtual uint8_t GetPointerProperty (AAX_EProperty property, const void** value) const = 0; // 8
    virtual AAX_Result AddPointerProperty (AAX_EProperty property, const void* value) = 0;    // 9
};

class AAX_IACFFeatureInfo : public IACFUnknown
{
public:
    // The level is written through a reference, not a pointer. AcquireProperties returns a bare
    // IACFUnknown, which a caller must query for the interface it needs.
    virtual AAX_Result SupportLevel (AAX_ESupportLevel& level) const = 0; // 3
    virtual AAX_Result AcquireProperties (IACFUnknown** properties) = 0; // 4
};

class AAX_IACFDescriptionHost : public IACFUnknown
{
public:
    // feature is an identifier such as AAXATTR_ClientFeature_StemFormat, and the result comes back
    // as an IACFUnknown to be queried for AAX_IACFFeatureInfo.
    virtual AAX_Result AcquireFeatureProperties (const _acfUID& feature, IACFUnknown** featureInfo) = 0; // 3
};

// The two pointers bound a half-open range: begin is the first instance pointer, and end is one
// past the last. A batch of three instances thus has end equal to begin + 3, and an empty batch
// has begin equal to end.
typedef void (*AAX_CProcessProc) (void* const instancesBegin[], const void* instancesEnd);
// Called with an action code per instance; the int32_t result is the procedure's status.
typedef int32_t (*AAX_CInstanceInitProc) (const void* instance, AAX_EComponentInstanceInitAction action);
typedef int32_t (*AAX_CBackgroundProc)();

class AAX_IACFComponentDescriptor : public IACFUnknown
{
public:
    // Clear resets the descriptor, so fields added before a Clear are discarded.
    virtual AAX_Result Clear() = 0;                                                               // 3
    virtual AAX_Result AddReservedField (AAX_CFieldIndex field, uint32_t fieldType) = 0;          // 4
    // The field index is a slot position in the algorithm context. AddAudioIn (0) pairs with
    // inputChannels, and AddAudioBufferLength (2) pairs with bufferLength, so these indices must
    // match GrwAAXAlgorithmContext's member order.
    virtual AAX_Result AddAudioIn (AAX_CFieldIndex field) = 0;                                    // 5
    virtual AAX_Result AddAudioOut (AAX_CFieldIndex field) = 0;                                   // 6
    virtual AAX_Result AddAudioBufferLength (AAX_CFieldIndex field) = 0;                          // 7
    virtual AAX_Result AddSampleRate (AAX_CFieldIndex field) = 0;                                 // 8
    virtual AAX_Result AddClock (AAX_CFieldIndex field) = 0;                                      // 9
    virtual AAX_Result AddSideChainIn (AAX_CFieldIndex field) = 0;                                // 10
    virtual AAX_Result AddDataInPort (AAX_CFieldIndex field, uint32_t packetSize, AAX_EDataInPortType type) = 0; // 11
    virtual AAX_Result AddAuxOutputStem (AAX_CFieldIndex field, int32_t stemFormat, const char* name) = 0;       // 12
    virtual AAX_Result AddPrivateData (AAX_CFieldIndex field, int32_t size, uint32_t options) = 0;              // 13
    virtual AAX_Result AddDmaInstance (AAX_CFieldIndex field, AAX_EDmaMode mode) = 0;                            // 14
    virtual AAX_Result AddMIDINode (AAX_CFieldIndex field, AAX_EMIDINodeType type, const char* name, uint32_t channelMask) = 0; // 15
    // The native routines are passed as function pointers, together with a property object
    // describing them. The descriptor writes the identifier it assigns into *outID.
    virtual AAX_Result AddProcessProc_Native (AAX_CProcessProc proc, IACFUnknown* properties, AAX_CInstanceInitProc init,
                                              AAX_CBackgroundProc background, AAX_CTypeID* outID) = 0; // 16
    // The TI variant names its library and routines by string instead of by pointer.
    virtual AAX_Result AddProcessProc_TI (const char* dll, const char* proc, IACFUnknown* properties,
                                          const char* init, const char* background, AAX_CTypeID* outID) = 0; // 17
    virtual AAX_Result AddMeters (AAX_CFieldIndex field, const AAX_CTypeID* meterIDs, uint32_t count) = 0; // 18
};
class AAX_IACFComponentDescriptor_V2 : public AAX_IACFComponentDescriptor
{
public:
    virtual AAX_Result AddTemporaryData (AAX_CFieldIndex field, uint32_t size) = 0; // 19
};
class AAX_IACFComponentDescriptor_V3 : public AAX_IACFComponentDescriptor_V2
{
public:
    // outIDsSize is the capacity of outIDs, and the descriptor writes the assigned identifiers
    // into that array.
    virtual AAX_Result AddProcessProc (IACFUnknown* properties, AAX_CTypeID* outIDs, int32_t outIDsSize) = 0; // 20
};

class AAX_IACFEffectDescriptor : public IACFUnknown
{
public:
    // component is a component descriptor passed as IACFUnknown; an effect can be given several.
    virtual AAX_Result AddComponent (IACFUnknown* component) = 0;                         // 3
    virtual AAX_Result AddName (const char* name) = 0;                                    // 4
    virtual AAX_Result AddCategory (uint32_t category) = 0;                               // 5
    virtual AAX_Result AddCategoryBypassParameter (uint32_t category, const char* id) = 0; // 6
    // Each pointer is paired with one of the AAX_eProcPtrID_ tags so the two creation functions
    // can be told apart.
    virtual AAX_Result AddProcPtr (void* proc, AAX_CProcPtrID procID) = 0;                // 7
    virtual AAX_Result SetProperties (IACFUnknown* properties) = 0;                       // 8
    virtual AAX_Result AddResourceInfo (AAX_EResourceType type, const char* info) = 0;    // 9
    virtual AAX_Result AddMeterDescription (AAX_CTypeID id, const char* name, IACFUnknown* properties) = 0; // 10
};
class AAX_IACFEffectDescriptor_V2 : public AAX_IACFEffectDescriptor
{
public:
    virtual AAX_Result AddControlMIDINode (AAX_CTypeID id, AAX_EMIDINodeType type, const char* name, uint32_t mask) = 0; // 11
};

// The four reserved operations must stay declared even though they are never called: they are what
// place AddEffect at position 7.
class AAX_IACFCollection : public IACFUnknown
{
public:
    // 3 to 6: the host's own bookkeeping, not called by the binding.
    virtual AAX_Result ReservedCollection3() = 0;
    virtual AAX_Result ReservedCollection4() = 0;
    virtual AAX_Result ReservedCollection5() = 0;
    virtual AAX_Result ReservedCollection6() = 0;
    // effectID names the effect, and descriptor is an effect descriptor passed as IACFUnknown.
    virtual AAX_Result AddEffect (const char* effectID, IACFUnknown* descriptor) = 0; // 7
    virtual AAX_Result SetManufacturerName (const char* name) = 0;                    // 8
    virtual AAX_Result AddPackageName (const char* name) = 0;                         // 9
    virtual AAX_Result SetPackageVersion (uint32_t version) = 0;                      // 10
    virtual AAX_Result SetProperties (IACFUnknown* properties) = 0;                   // 11
};

//==============================================================================
// Runtime host interfaces.
class AAX_IACFController : public IACFUnknown
{
public:
    // The getters are const and return their value through the out pointer, leaving the AAX_Result
    // free for status.
    virtual AAX_Result GetEffectID (AAX_IString* id) const = 0;                               // 3
    virtual AAX_Result GetSampleRate (float* rate) const = 0;                                 // 4
    virtual AAX_Result GetInputStemFormat (AAX_EStemFormat* format) const = 0;                // 5
    virtual AAX_Result GetOutputStemFormat (AAX_EStemFormat* format) const = 0;               // 6
    virtual AAX_Result GetSignalLatency (int32_t* samples) const = 0;                         // 7
    virtual AAX_Result GetCycleCount (AAX_EProperty which, int32_t* count) const = 0;         // 8
    virtual AAX_Result GetTODLocation (int64_t* location) const = 0;                          // 9
    virtual AAX_Result SetSignalLatency (int32_t samples) = 0;                                // 10
    // which and counts are parallel arrays, each holding size entries.
    virtual AAX_Result SetCycleCount (AAX_EProperty* which, int32_t* counts, int32_t size) = 0; // 11
    virtual AAX_Result PostPacket (AAX_CFieldIndex field, const void* data, uint32_t size) = 0; // 12
    virtual AAX_Result GetCurrentMeterValue (AAX_CTypeID meter, float* value) const = 0;      // 13
    virtual AAX_Result GetMeterPeakValue (AAX_CTypeID meter, float* value) const = 0;         // 14
    virtual AAX_Result ClearMeterPeakValue (AAX_CTypeID meter) const = 0;                     // 15
    virtual AAX_Result GetMeterClipped (AAX_CTypeID meter, uint8_t* clipped) const = 0;       // 16
    virtual AAX_Result ClearMeterClipped (AAX_CTypeID meter) const = 0;                       // 17
    virtual AAX_Result GetMeterCount (uint32_t* count) const = 0;                             // 18
    // Writes both the port the packet arrived on and the packet itself.
    virtual AAX_Result GetNextMIDIPacket (AAX_CFieldIndex* port, AAX_CMidiPacket* packet) = 0; // 19
};
class AAX_IACFController_V2 : public AAX_IACFController
{
public:
    // type takes one of the notification event values above; data and size describe the payload
    // bytes.
    virtual AAX_Result SendNotification (AAX_CTypeID type, const void* data, uint32_t size) = 0; // 20
    virtual AAX_Result GetHybridSignalLatency (int32_t* samples) const = 0;                     // 21
    virtual AAX_Result GetCurrentAutomationTimestamp (int64_t* timestamp) const = 0;            // 22
    virtual AAX_Result GetHostName (AAX_IString* name) const = 0;                               // 23
};
class AAX_IACFController_V3 : public AAX_IACFController_V2
{
public:
    virtual AAX_Result GetPlugInTargetPlatform (int32_t* platform) const = 0; // 24
    virtual AAX_Result GetIsAudioSuite (uint8_t* isAudioSuite) const = 0;     // 25
};

class AAX_IACFPageTableController : public IACFUnknown
{
public:
    // The target table is passed as IACFUnknown, and tableSize limits the size of table to copy.
    virtual AAX_Result CopyTableForEffect (AAX_CTypeID manufacturer, AAX_CTypeID product, AAX_CTypeID plugIn,
                                           uint32_t tableType, int32_t tableSize, IACFUnknown* table) const = 0; // 3
    virtual AAX_Result CopyTableOfLayoutForEffect (const char* effectID, const char* layoutName, uint32_t tableType,
                                                   int32_t tableSize, IACFUnknown* table) const = 0; // 4
};
class AAX_IACFPageTableController_V2 : public AAX_IACFPageTableController
{
public:
    virtual AAX_Result CopyTableForEffectFromFile (const char* path, AAX_ETextEncoding encoding, AAX_CTypeID manufacturer,
                                                   AAX_CTypeID product, AAX_CTypeID plugIn, uint32_t tableType,
                                                   int32_t tableSize, IACFUnknown* table) const = 0; // 5
    virtual AAX_Result CopyTableOfLayoutFromFile (const char* path, AAX_ETextEncoding encoding, const char* layoutName,
                                                  uint32_t tableType, int32_t tableSize, IACFUnknown* table) const = 0; // 6
};

class AAX_IACFPageTable : public IACFUnknown
{
public:
    // Clear empties the table. Pages are then addressed by index, and slots by index within a
    // page.
    virtual AAX_Result Clear() = 0;                                                            // 3
    // Results come back through references here, not pointers as in the controller.
    virtual AAX_Result Empty (uint8_t& isEmpty) const = 0;                                     // 4
    virtual AAX_Result GetNumPages (int32_t& count) const = 0;                                 // 5
    virtual AAX_Result InsertPage (int32_t page) = 0;                                          // 6
    virtual AAX_Result RemovePage (int32_t page) = 0;                                          // 7
    virtual AAX_Result GetNumMappedParameterIDs (int32_t page, int32_t& count) const = 0;      // 8
    virtual AAX_Result ClearMappedParameter (int32_t page, int32_t slot) = 0;                  // 9
    virtual AAX_Result GetMappedParameterID (int32_t page, int32_t slot, AAX_IString& id) const = 0; // 10
    virtual AAX_Result MapParameterID (const char* id, int32_t page, int32_t slot) = 0;        // 11
};
class AAX_IACFPageTable_V2 : public AAX_IACFPageTable
{
public:
    // Name variations hold shorter spellings of a parameter's name, each keyed by its length in
    // characters.
    virtual AAX_Result GetNumParametersWithNameVariations (int32_t& count) const = 0;                         // 12
    virtual AAX_Result GetNameVariationParameterIDAtIndex (int32_t index, AAX_IString& id) const = 0;          // 13
    virtual AAX_Result GetNumNameVariationsForParameter (const char* id, int32_t& count) const = 0;            // 14
    virtual AAX_Result GetParameterNameVariationAtIndex (const char* id, int32_t index, AAX_IString& name, int32_t& length) const = 0; // 15
    virtual AAX_Result GetParameterNameVariationOfLength (const char* id, int32_t length, AAX_IString& name) const = 0; // 16
    virtual AAX_Result ClearParameterNameVariations() = 0;                                                     // 17
    virtual AAX_Result ClearNameVariationsForParameter (const char* id) = 0;                                  // 18
    virtual AAX_Result SetParameterNameVariation (const char* id, const AAX_IString& name, int32_t length) = 0; // 19
};

class AAX_IACFTransport : public IACFUnknown
{
public:
    // Pure queries: each is const and writes through its out pointers.
    virtual AAX_Result GetCurrentTempo (double* bpm) const = 0;                                  // 3
    virtual AAX_Result GetCurrentMeter (int32_t* numerator, int32_t* denominator) const = 0;     // 4
    virtual AAX_Result IsTransportPlaying (bool* playing) const = 0;                             // 5
    virtual AAX_Result GetCurrentTickPosition (int64_t* ticks) const = 0;                        // 6
    virtual AAX_Result GetCurrentLoopPosition (bool* looping, int64_t* start, int64_t* end) const = 0; // 7
    virtual AAX_Result GetCurrentNativeSampleLocation (int64_t* location) const = 0;             // 8
    // Converts the supplied sampleLocation rather than the current position.
    virtual AAX_Result GetCustomTickPosition (int64_t* ticks, int64_t sampleLocation) const = 0; // 9
    virtual AAX_Result GetBarBeatPosition (int32_t* bars, int32_t* beats, int64_t* displayTicks, int64_t sampleLocation) const = 0; // 10
    virtual AAX_Result GetTicksPerQuarter (uint32_t* ticks) const = 0;                           // 11
    virtual AAX_Result GetCurrentTicksPerBeat (uint32_t* ticks) const = 0;                       // 12
};
class AAX_IACFTransport_V2 : public AAX_IACFTransport
{
public:
    virtual AAX_Result GetTimelineSelectionStartPosition (int64_t* location) const = 0;       // 13
    virtual AAX_Result GetTimeCodeInfo (AAX_EFrameRate* rate, int32_t* offset) const = 0;     // 14
    virtual AAX_Result GetFeetFramesInfo (AAX_EFeetFramesRate* rate, int64_t* offset) const = 0; // 15
    virtual AAX_Result IsMetronomeEnabled (int32_t* enabled) const = 0;                       // 16
};

class AAX_IACFViewContainer : public IACFUnknown
{
public:
    // GetType's result is compared with the AAX_eViewContainer_Type_ values. GetPtr returns a raw
    // handle whose meaning depends on that type.
    virtual int32_t GetType() = 0;                                                    // 3
    virtual void* GetPtr() = 0;                                                       // 4
    virtual AAX_Result GetModifiers (uint32_t* modifiers) = 0;                        // 5
    // Takes a non-const reference, so the container may change the size it is given.
    virtual AAX_Result SetViewSize (AAX_Point& size) = 0;                             // 6
    virtual AAX_Result HandleParameterMouseDown (const char* id, uint32_t modifiers) = 0; // 7
    virtual AAX_Result HandleParameterMouseDrag (const char* id, uint32_t modifiers) = 0; // 8
    virtual AAX_Result HandleParameterMouseUp (const char* id, uint32_t modifiers) = 0;   // 9
};
class AAX_IACFViewContainer_V2 : public AAX_IACFViewContainer
{
public:
    // ids is an array of count parameter identifiers, reported as one gesture.
    virtual AAX_Result HandleMultipleParametersMouseDown (const char* const* ids, uint32_t count, uint32_t modifiers) = 0; // 10
    virtual AAX_Result HandleMultipleParametersMouseDrag (const char* const* ids, uint32_t count, uint32_t modifiers) = 0; // 11
    virtual AAX_Result HandleMultipleParametersMouseUp (const char* const* ids, uint32_t count, uint32_t modifiers) = 0;   // 12
};

class AAX_IACFAutomationDelegate : public IACFUnknown
{
public:
    // A parameter is registered before any of the Post operations are used for it.
    virtual AAX_Result RegisterParameter (const char* id) = 0;                 // 3
    virtual AAX_Result UnregisterParameter (const char* id) = 0;               // 4
    // PostSetValueRequest asks for a change, while PostCurrentValue reports a value that already
    // holds.
    virtual AAX_Result PostSetValueRequest (const char* id, double value) const = 0; // 5
    virtual AAX_Result PostCurrentValue (const char* id, double value) const = 0;    // 6
    virtual AAX_Result PostTouchRequest (const char* id) = 0;                  // 7
    virtual AAX_Result PostReleaseRequest (const char* id) = 0;                // 8
    virtual AAX_Result GetTouchState (const char* id, uint8_t* touched) = 0;   // 9
};

// A MIDI node of the algorithm's context; the host owns it.
class AAX_IMIDINode
{
public:
    // GetNodeBuffer exposes the packets the host queued for this node, and PostMIDIPacket sends
    // one packet out.
    virtual AAX_CMidiStream* GetNodeBuffer() = 0;
    virtual AAX_Result PostMIDIPacket (AAX_CMidiPacket* packet) = 0;
    virtual IACFUnknown* GetTransport() = 0;
};

//==============================================================================
// The plug-in's interfaces, called by the host.
class AAX_IParameter;
class AAX_IACFEffectParameters : public IACFUnknown
{
public:
    // Initialize receives the host context as IACFUnknown, and Uninitialize is the matching
    // teardown. Positions run from 3 to 44 with no gaps.
    virtual AAX_Result Initialize (IACFUnknown* hostContext) = 0;                                              // 3
    virtual AAX_Result Uninitialize() = 0;                                                                     // 4
    virtual AAX_Result NotificationReceived (AAX_CTypeID type, const void* data, uint32_t size) = 0;           // 5
    virtual AAX_Result GetNumberOfParameters (int32_t* count) const = 0;                                       // 6
    virtual AAX_Result GetMasterBypassParameter (AAX_IString* id) const = 0;                                   // 7
    virtual AAX_Result GetParameterIsAutomatable (AAX_CParamID id, uint8_t* automatable) const = 0;            // 8
    virtual AAX_Result GetParameterNumberOfSteps (AAX_CParamID id, int32_t* steps) const = 0;                  // 9
    virtual AAX_Result GetParameterName (AAX_CParamID id, AAX_IString* name) const = 0;                        // 10
    virtual AAX_Result GetParameterNameOfLength (AAX_CParamID id, AAX_IString* name, int32_t length) const = 0; // 11
    virtual AAX_Result GetParameterDefaultNormalizedValue (AAX_CParamID id, double* value) const = 0;          // 12
    virtual AAX_Result SetParameterDefaultNormalizedValue (AAX_CParamID id, double value) = 0;                 // 13
    virtual AAX_Result GetParameterType (AAX_CParamID id, AAX_EParameterType* type) const = 0;                 // 14
    virtual AAX_Result GetParameterOrientation (AAX_CParamID id, int32_t* orientation) const = 0;              // 15
    virtual AAX_Result GetParameter (AAX_CParamID id, AAX_IParameter** parameter) = 0;                         // 16
    virtual AAX_Result GetParameterIndex (AAX_CParamID id, int32_t* index) const = 0;                          // 17
    virtual AAX_Result GetParameterIDFromIndex (int32_t index, AAX_IString* id) const = 0;                     // 18
    virtual AAX_Result GetParameterValueInfo (AAX_CParamID id, int32_t selector, int32_t* value) const = 0;    // 19
    // Unlike its neighbours, the input text arrives by const reference while the result goes out
    // through a pointer.
    virtual AAX_Result GetParameterValueFromString (AAX_CParamID id, double* value, const AAX_IString& text) const = 0; // 20
    // maxLength bounds the characters written into text.
    virtual AAX_Result GetParameterStringFromValue (AAX_CParamID id, double value, AAX_IString* text, int32_t maxLength) const = 0; // 21
    virtual AAX_Result GetParameterValueString (AAX_CParamID id, AAX_IString* text, int32_t maxLength) const = 0; // 22
    virtual AAX_Result GetParameterNormalizedValue (AAX_CParamID id, double* value) const = 0;                 // 23
    virtual AAX_Result SetParameterNormalizedValue (AAX_CParamID id, double value) = 0;                        // 24
    virtual AAX_Result SetParameterNormalizedRelative (AAX_CParamID id, double delta) = 0;                     // 25
    virtual AAX_Result TouchParameter (AAX_CParamID id) = 0;                                                   // 26
    virtual AAX_Result ReleaseParameter (AAX_CParamID id) = 0;                                                 // 27
    virtual AAX_Result UpdateParameterTouch (AAX_CParamID id, uint8_t touched) = 0;                            // 28
    virtual AAX_Result UpdateParameterNormalizedValue (AAX_CParamID id, double value, AAX_EUpdateSource source) = 0; // 29
    virtual AAX_Result UpdateParameterNormalizedRelative (AAX_CParamID id, double delta) = 0;                  // 30
    virtual AAX_Result GenerateCoefficients() = 0;                                                             // 31
    virtual AAX_Result ResetFieldData (AAX_CFieldIndex field, void* data, uint32_t size) const = 0;            // 32
    // Chunk access runs from index to identifier: get the count, map each index from 0 to count-1
    // to an id, then size, get, set or compare by that id.
    virtual AAX_Result GetNumberOfChunks (int32_t* count) const = 0;                                           // 33
    virtual AAX_Result GetChunkIDFromIndex (int32_t index, AAX_CTypeID* id) const = 0;                         // 34
    virtual AAX_Result GetChunkSize (AAX_CTypeID id, uint32_t* size) const = 0;                                // 35
    virtual AAX_Result GetChunk (AAX_CTypeID id, AAX_SPlugInChunk* chunk) const = 0;                           // 36
    virtual AAX_Result SetChunk (AAX_CTypeID id, const AAX_SPlugInChunk* chunk) = 0;                           // 37
    // The comparison result goes to isEqual as a one-byte flag, separate from the AAX_Result
    // status.
    virtual AAX_Result CompareActiveChunk (const AAX_SPlugInChunk* chunk, uint8_t* isEqual) const = 0;         // 38
    virtual AAX_Result GetNumberOfChanges (int32_t* changes) const = 0;                                        // 39
    virtual AAX_Result TimerWakeup() = 0;                                                                      // 40
    virtual AAX_Result GetCurveData (AAX_CTypeID type, const float* values, uint32_t count, float* out) const = 0; // 41
    virtual AAX_Result GetCustomData (AAX_CTypeID type, uint32_t size, void* data, uint32_t* written) const = 0;  // 42
    virtual AAX_Result SetCustomData (AAX_CTypeID type, uint32_t size, const void* data) = 0;                   // 43
    virtual AAX_Result DoMIDITransfers() = 0;                                                                   // 44
};
class AAX_IACFEffectParameters_V2 : public AAX_IACFEffectParameters
{
public:
    // V2 appends positions 45 to 47 after the V1 block, and later versions keep appending.
    virtual AAX_Result RenderAudio_Hybrid (AAX_SHybridRenderInfo* info) = 0;              // 45
    virtual AAX_Result UpdateMIDINodes (AAX_CFieldIndex field, AAX_CMidiPacket& packet) = 0; // 46
    virtual AAX_Result UpdateControlMIDINodes (AAX_CTypeID node, AAX_CMidiPacket& packet) = 0; // 47
};
class AAX_IACFEffectParameters_V3 : public AAX_IACFEffectParameters_V2
{
public:
    virtual AAX_Result GetCurveDataMeterIds (AAX_CTypeID type, uint32_t* xMeter, uint32_t* yMeter) const = 0; // 48
    virtual AAX_Result GetCurveDataDisplayRange (AAX_CTypeID type, float* xMin, float* xMax, float* yMin, float* yMax) const = 0; // 49
};
class AAX_IACFEffectParameters_V4 : public AAX_IACFEffectParameters_V3
{
public:
    // hostContext and pageTable both arrive as IACFUnknown and must be queried for their
    // interfaces before use.
    virtual AAX_Result UpdatePageTable (uint32_t tableType, int32_t tableSize, IACFUnknown* hostContext, IACFUnknown* pageTable) const = 0; // 50
};

class AAX_IACFEffectGUI : public IACFUnknown
{
public:
    // Same opening three operations as the parameters interface, but this is a separate vtable
    // with its own identifier.
    virtual AAX_Result Initialize (IACFUnknown* hostContext) = 0;                                      // 3
    virtual AAX_Result Uninitialize() = 0;                                                             // 4
    virtual AAX_Result NotificationReceived (AAX_CTypeID type, const void* data, uint32_t size) = 0;   // 5
    // The container arrives as IACFUnknown and is queried for a view container interface.
    virtual AAX_Result SetViewContainer (IACFUnknown* container) = 0;                                  // 6
    virtual AAX_Result GetViewSize (AAX_Point* size) const = 0;                                        // 7
    virtual AAX_Result Draw (AAX_Rect* rect) = 0;                                                      // 8
    virtual AAX_Result TimerWakeup() = 0;                                                              // 9
    virtual AAX_Result ParameterUpdated (AAX_CParamID id) = 0;                                         // 10
    virtual AAX_Result GetCustomLabel (AAX_EPlugInStrings kind, AAX_IString* label) const = 0;         // 11
    virtual AAX_Result SetControlHighlightInfo (AAX_CParamID id, uint8_t highlighted, AAX_EHighlightColor colour) = 0; // 12
};

//==============================================================================
// The algorithm's context: one pointer per component field, in field order.
struct GrwAAXAlgorithmContext
{
    // Members map to field indices by position, so reordering or inserting one would hand every
    // later member the wrong pointer.
    float** inputChannels;       // 0: audio in
    float** outputChannels;      // 1: audio out
    int32_t* bufferLength;       // 2: frames in this call
    int32_t* bypass;             // 3: the bypass packet, 0 or 1
    AAX_IMIDINode* midiIn;       // 4
    AAX_IMIDINode* midiOut;      // 5
    // The field holds 8 bytes, enough for one pointer on a 64-bit target; a descriptor declaring
    // this field has to give it that size.
    void** instance;             // 6: 8 bytes, the effect that owns this context
    // This flag stays zero until the effect has set the context up, so readers can test it before
    // using the instance.
    int32_t* prepared;           // 7: 4 bytes, non-zero once the effect set it up
    void* meterTaps;             // 8: 8 bytes, unused (no meters)
    void* sideChain;             // 9: 8 bytes, unused (no side-chain input)
};

// The seven exports.
extern "C" {
// Declared inside extern "C", so these pointer types have C language linkage, matching entry
// points that are exported and looked up by unmangled name.
typedef ACFRESULT (*ACFRegisterPluginFn) (IACFUnknown*, IACFPluginDefinition**);
// The uint32_t selects which component definition is being registered.
typedef ACFRESULT (*ACFRegisterComponentFn) (IACFUnknown*, uint32_t, IACFComponentDefinition**);
typedef ACFRESULT (*ACFGetClassFactoryFn) (IACFUnknown*, const acfCLSID&, const acfIID&, void**);
typedef ACFRESULT (*ACFCanUnloadNowFn) (IACFUnknown*);
typedef ACFRESULT (*ACFStartupFn) (IACFUnknown*);
typedef ACFRESULT (*ACFShutdownFn) (IACFUnknown*);
// Writes the version into the caller's 64-bit integer rather than returning it, leaving the return
// value for status.
typedef ACFRESULT (*ACFGetSDKVersionFn) (uint64_t*);
}
