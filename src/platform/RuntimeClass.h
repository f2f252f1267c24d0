// Creation of window objects by class name (pages and sheets that are created at run time by name).
//
//   IMPLEMENT_DYNCREATE(CTimeoutsPage, CPropertyPage)   // in the class's .cpp file
//   std::unique_ptr<CWnd> page = CreateObjectByName("CTimeoutsPage");
#pragma once

#include "platform/WinTypes.h"

#include <memory>
#include <string>

class CWnd;

using WindowObjectFactory = std::unique_ptr<CWnd> (*)();

// A later registration of the same name replaces the earlier one.
void RegisterCreatableClass(const std::string& className, WindowObjectFactory factory);
// A new object of the named class; null when no class of that name is registered.
std::unique_ptr<CWnd> CreateObjectByName(const std::string& className);
// The same, typed: null also when the named class is not a T.
template <typename T> std::unique_ptr<T> CreateObjectByName(const std::string& className)
{
    std::unique_ptr<CWnd> object = CreateObjectByName(className);
    if (dynamic_cast<T*>(object.get()) == nullptr)
        return nullptr;
    return std::unique_ptr<T>(static_cast<T*>(object.release()));
}

template <typename T> std::unique_ptr<CWnd> MakeWindowObject()
{
    return std::make_unique<T>();
}

class CreatableClassRegistration {
public:
    CreatableClassRegistration(const char* className, WindowObjectFactory factory)
    {
        RegisterCreatableClass(className, factory);
    }
};

#define IMPLEMENT_DYNCREATE(theClass, baseClass)                                                                       \
    static const CreatableClassRegistration korlaCreatable##theClass{#theClass, &MakeWindowObject<theClass>};
