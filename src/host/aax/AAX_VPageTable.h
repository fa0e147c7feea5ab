/*
 * Wraps a host page table behind one interface by querying two versions of it from the same
 * object. Page and slot mapping calls go to the first version, and parameter name-variation calls
 * go to the second. Each call forwards to its version's holder when that holder is set, and
 * otherwise returns AAX_ERROR_UNIMPLEMENTED. Either version, both or neither may be present, so
 * callers check HasInterface or the returned code.
 */
#pragma once

#include "host/aax/ACFPtr.h"

class AAX_IPageTable
{
public:
    virtual ~AAX_IPageTable() = default;
    virtual AAX_Result Clear() = 0;
    virtual AAX_Result Empty (uint8_t& isEmpty) const = 0;
    virtual AAX_Result GetNumPages (int32_t& count) const = 0;
    virtual AAX_Result InsertPage (int32_t page) = 0;
    virtual AAX_Result RemovePage (int32_t page) = 0;
    virtual AAX_Result GetNumMappedParameterIDs (int32_t page, int32_t& count) const = 0;
    virtual AAX_Result ClearMappedParameter (int32_t page, int32_t slot) = 0;
    virtual AAX_Result GetMappedParameterID (int32_t page, int32_t slot, AAX_IString& id) const = 0;
    virtual AAX_Result MapParameterID (const char* id, int32_t page, int32_t slot) = 0;
    virtual AAX_Result GetNumParametersWithNameVariations (int32_t& count) const = 0;
    virtual AAX_Result GetNameVariationParameterIDAtIndex (int32_t index, AAX_IString& id) const = 0;
    virtual AAX_Result GetNumNameVariationsForParameter (const char* id, int32_t& count) const = 0;
    virtual AAX_Result GetParameterNameVariationAtIndex (const char* id, int32_t index, AAX_IString& name, int32_t& length) const = 0;
    virtual AAX_Result GetParameterNameVariationOfLength (const char* id, int32_t length, AAX_IString& name) const = 0;
    virtual AAX_Result ClearParameterNameVariations() = 0;
    virtual AAX_Result ClearNameVariationsForParameter (const char* id) = 0;
    virtual AAX_Result SetParameterNameVariation (const char* id, const AAX_IString& name, int32_t length) = 0;
};

class AAX_VPageTable : public AAX_IPageTable
{
public:
    /* The two queries are independent of each other. acfQuery leaves a holder empty when its query
       fails or `unknown` is null, so a null object yields a wrapper whose every call returns
       AAX_ERROR_UNIMPLEMENTED. */
    explicit AAX_VPageTable (IACFUnknown* unknown)
    {
        acfQuery (v1, unknown, IID_IAAXPageTableV1);
        acfQuery (v2, unknown, IID_IAAXPageTableV2);
    }
    /* True when at least one version was found. A host with only the second version still counts,
       even though every page and slot call then fails. */
    bool HasInterface() const { return v1 || v2; }
/* Each macro expands to a whole return statement, semicolon included, which is why the bodies
   below add none of their own. The null check keeps ACFPtr's operator-> from throwing on an empty
   holder. */
#define GRW_P1(call) return v1 ? v1->call : AAX_ERROR_UNIMPLEMENTED;
#define GRW_P2(call) return v2 ? v2->call : AAX_ERROR_UNIMPLEMENTED;
    AAX_Result Clear() override { GRW_P1 (Clear()) }
    AAX_Result Empty (uint8_t& e) const override { GRW_P1 (Empty (e)) }
    AAX_Result GetNumPages (int32_t& c) const override { GRW_P1 (GetNumPages (c)) }
    AAX_Result InsertPage (int32_t p) override { GRW_P1 (InsertPage (p)) }
    AAX_Result RemovePage (int32_t p) override { GRW_P1 (RemovePage (p)) }
    AAX_Result GetNumMappedParameterIDs (int32_t p, int32_t& c) const override { GRW_P1 (GetNumMappedParameterIDs (p, c)) }
    AAX_Result ClearMappedParameter (int32_t p, int32_t s) override { GRW_P1 (ClearMappedParameter (p, s)) }
    AAX_Result GetMappedParameterID (int32_t p, int32_t s, AAX_IString& id) const override { GRW_P1 (GetMappedParameterID (p, s, id)) }
    AAX_Result MapParameterID (const char* id, int32_t p, int32_t s) override { GRW_P1 (MapParameterID (id, p, s)) }
    /* From here on the calls need the second version. A host with only the first can map
       parameters to pages but answers AAX_ERROR_UNIMPLEMENTED to every name-variation call. */
    AAX_Result GetNumParametersWithNameVariations (int32_t& c) const override { GRW_P2 (GetNumParametersWithNameVariations (c)) }
    AAX_Result GetNameVariationParameterIDAtIndex (int32_t i, AAX_IString& id) const override { GRW_P2 (GetNameVariationParameterIDAtIndex (i, id)) }
    AAX_Result GetNumNameVariationsForParameter (const char* id, int32_t& c) const override { GRW_P2 (GetNumNameVariationsForParameter (id, c)) }
    AAX_Result GetParameterNameVariationAtIndex (const char* id, int32_t i, AAX_IString& n, int32_t& l) const override { GRW_P2 (GetParameterNameVariationAtIndex (id, i, n, l)) }
    AAX_Result GetParameterNameVariationOfLength (const char* id, int32_t l, AAX_IString& n) const override { GRW_P2 (GetParameterNameVariationOfLength (id, l, n)) }
    AAX_Result ClearParameterNameVariations() override { GRW_P2 (ClearParameterNameVariations()) }
    AAX_Result ClearNameVariationsForParameter (const char* id) override { GRW_P2 (ClearNameVariationsForParameter (id)) }
    AAX_Result SetParameterNameVariation (const char* id, const AAX_IString& n, int32_t l) override { GRW_P2 (SetParameterNameVariation (id, n, l)) }
#undef GRW_P1
#undef GRW_P2

private:
    ACFPtr<AAX_IACFPageTable> v1;
    ACFPtr<AAX_IACFPageTable_V2> v2;
};
