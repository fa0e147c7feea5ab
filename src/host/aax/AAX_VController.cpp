/*
 * Connects a plug-in instance to the host controller. The constructor queries one unknown for
 * three controller versions, two page-table controller versions and a component factory, and any
 * of them can stay empty. Each page-table copy method goes through copyTable. That helper creates
 * an empty host page table with the factory, has the matching page-table controller fill it, and
 * wraps the result in a new AAX_VPageTable.
 */
#include "host/aax/AAX_VController.h"

AAX_VController::AAX_VController (IACFUnknown* unknown)
{
    acfQuery (v1, unknown, IID_IAAXControllerV1);
    acfQuery (v2, unknown, IID_IAAXControllerV2);
    acfQuery (v3, unknown, IID_IAAXControllerV3);
    acfQuery (pageTables, unknown, IID_IAAXPageTableController);
    acfQuery (pageTablesV2, unknown, IID_IAAXPageTableControllerV2);
    // The factory pointer is built by a constructor that can throw an int. That throw is caught so
    // the controller still works without a factory; in that case every page-table copy returns
    // nullptr.
    try
    {
        factory = ACFPtr<IACFComponentFactory> (IID_IACFComponentFactory, unknown);
    }
    catch (int)
    {
        factory.clear();
    }
}

ACFPtr<AAX_IACFPageTable_V2> AAX_VController::CreatePageTable() const
{
    ACFPtr<AAX_IACFPageTable_V2> table;
    if (factory)
        acfCreate (table, factory.get(), AAXCompID_PageTable, IID_IAAXPageTableV2);
    return table;
}

template <class Call>
AAX_IPageTable* AAX_VController::copyTable (bool available, Call&& call) const
{
    // No table is created when the needed page-table controller is missing.
    if (! available)
        return nullptr;
    ACFPtr<AAX_IACFPageTable_V2> table = CreatePageTable();
    // A failed copy and an empty table both give nullptr; the ACFPtr releases its table when this
    // returns.
    if (call (table.get()) != AAX_SUCCESS || ! table)
        return nullptr; // the holder releases whatever was made
    // The new wrapper is not kept here, so the caller holds it.
    return new AAX_VPageTable (table.get());
}

AAX_IPageTable* AAX_VController::CreateTableCopyForEffect (AAX_CTypeID manufacturer, AAX_CTypeID product, AAX_CTypeID plugIn,
                                                           uint32_t tableType, int32_t tableSize) const
{
    return copyTable ((bool) pageTables, [&] (IACFUnknown* table) {
        return pageTables->CopyTableForEffect (manufacturer, product, plugIn, tableType, tableSize, table);
    });
}

AAX_IPageTable* AAX_VController::CreateTableCopyForLayout (const char* effectID, const char* layout, uint32_t tableType,
                                                           int32_t tableSize) const
{
    return copyTable ((bool) pageTables, [&] (IACFUnknown* table) {
        return pageTables->CopyTableOfLayoutForEffect (effectID, layout, tableType, tableSize, table);
    });
}

AAX_IPageTable* AAX_VController::CreateTableCopyForEffectFromFile (const char* path, AAX_ETextEncoding encoding,
                                                                   AAX_CTypeID manufacturer, AAX_CTypeID product,
                                                                   AAX_CTypeID plugIn, uint32_t tableType, int32_t tableSize) const
{
    // The from-file variants need the V2 page-table controller; the two methods above need the
    // first one.
    return copyTable ((bool) pageTablesV2, [&] (IACFUnknown* table) {
        return pageTablesV2->CopyTableForEffectFromFile (path, encoding, manufacturer, product, plugIn, tableType, tableSize, table);
    });
}

AAX_IPageTable* AAX_VController::CreateTableCopyForLayoutFromFile (const char* path, AAX_ETextEncoding encoding, const char* layout,
                                                                   uint32_t tableType, int32_t tableSize) const
{
    return copyTable ((bool) pageTablesV2, [&] (IACFUnknown* table) {
        return pageTablesV2->CopyTableOfLayoutFromFile (path, encoding, layout, tableType, tableSize, table);
    });
}
