/*
 * Maps class names to factory functions, so that window objects can be created from a name.
 */
#include "platform/RuntimeClass.h"

#include "platform/Wnd.h"

#include <map>
#include <mutex>

namespace {

// Built on first use, because registrations run during static initialisation, possibly before a
// namespace-scope map here would exist.
std::map<std::string, WindowObjectFactory>& Factories()
{
    static std::map<std::string, WindowObjectFactory> factories;
    return factories;
}

std::mutex& FactoriesMutex()
{
    static std::mutex mutex;
    return mutex;
}

}  // namespace

void RegisterCreatableClass(const std::string& className, WindowObjectFactory factory)
{
    std::lock_guard<std::mutex> lock(FactoriesMutex());
    Factories()[className] = factory;
}

std::unique_ptr<CWnd> CreateObjectByName(const std::string& className)
{
    WindowObjectFactory factory = nullptr;
    {
        // Released before the factory runs, so a factory may use this registry itself.
        std::lock_guard<std::mutex> lock(FactoriesMutex());
        auto it = Factories().find(className);
        if (it != Factories().end())
            factory = it->second;
    }
    return factory ? factory() : nullptr;
}
