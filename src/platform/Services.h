// Replaceable services of the platform (message boxes, and in the same way file and folder choosers,
// opening a file in another program, sound, help): one slot per service interface. The program uses the
// default (the real thing); tests install scripted services that record what was asked.
//
// A service interface names its default with a specialisation:
//   template <> struct DefaultService<IFileDialogService> { static std::shared_ptr<IFileDialogService> Make(); };
#pragma once

#include <memory>
#include <mutex>
#include <utility>

template <typename Service> struct DefaultService;

template <typename Service> class ServiceSlot {
public:
    // The installed service, or the default one.
    static std::shared_ptr<Service> Get()
    {
        std::lock_guard<std::mutex> guard(Lock());
        if (Installed())
            return Installed();
        if (!Default())
            Default() = DefaultService<Service>::Make();
        return Default();
    }

    // Installs service (null: back to the default) and returns the installed one it replaces (null: the default).
    static std::shared_ptr<Service> Install(std::shared_ptr<Service> service)
    {
        std::lock_guard<std::mutex> guard(Lock());
        std::shared_ptr<Service> previous = std::move(Installed());
        Installed() = std::move(service);
        return previous;
    }

    // True while a service is installed (false: the default answers).
    static bool IsInstalled()
    {
        std::lock_guard<std::mutex> guard(Lock());
        return Installed() != nullptr;
    }

private:
    static std::mutex& Lock()
    {
        static std::mutex lock;
        return lock;
    }
    static std::shared_ptr<Service>& Installed()
    {
        static std::shared_ptr<Service> installed;
        return installed;
    }
    static std::shared_ptr<Service>& Default()
    {
        static std::shared_ptr<Service> made;
        return made;
    }
};

// Installs a service for a scope and puts the previous one back afterwards.
template <typename Service> class ScopedService {
public:
    explicit ScopedService(std::shared_ptr<Service> service)
        : m_previous(ServiceSlot<Service>::Install(std::move(service)))
    {
    }
    ~ScopedService() { ServiceSlot<Service>::Install(std::move(m_previous)); }
    ScopedService(const ScopedService&) = delete;
    ScopedService& operator=(const ScopedService&) = delete;

private:
    std::shared_ptr<Service> m_previous;
};
