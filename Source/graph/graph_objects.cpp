/*
 * Routes object creation and Running Object Table access through a replaceable function table that
 * starts with the system's functions.
 */
#include "graph_objects.h"


namespace {
HRESULT CreateInstance(REFCLSID clsid, DWORD context, REFIID iid, void **object)
{
    return CoCreateInstance(clsid, nullptr, context, iid, object);
}
} // namespace

const GraphPlatform kSystemGraphPlatform = {CreateInstance, GetRunningObjectTable};
GraphPlatform g_graphPlatform = kSystemGraphPlatform;
