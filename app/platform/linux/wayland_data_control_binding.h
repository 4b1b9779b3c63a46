#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

struct wl_proxy;
struct wl_registry;
struct wl_seat;

namespace tavelo {

// What a data-control protocol reports, with its objects as plain proxies.
class DataControlEvents {
public:
    virtual void offerAnnounced(wl_proxy *offer) = 0;
    virtual void offerFormat(wl_proxy *offer, const char *mimeType) = 0;
    // The seat's selection is now `offer` (null: the selection is empty).
    virtual void selectionChanged(wl_proxy *offer) = 0;
    virtual void primarySelectionChanged(wl_proxy *offer) = 0;
    // The compositor withdrew the device (the seat went away).
    virtual void deviceFinished() = 0;
    // Another client asks for `source`'s data in `mimeType`, to be written to `fd`.
    virtual void sendRequested(wl_proxy *source, const char *mimeType, int fd) = 0;
    // `source` is no longer the selection and will not be asked again.
    virtual void sourceCancelled(wl_proxy *source) = 0;

protected:
    ~DataControlEvents() = default;
};

// One data-control protocol: wlroots' zwlr_data_control_manager_v1 or
// ext_data_control_manager_v1. The two have the same requests and events
// under different names, so the connection's logic is written once against
// this and works with either.
class DataControlBinding {
public:
    virtual ~DataControlBinding() = default; // releases the manager

    virtual const char *managerInterface() const = 0;
    // The manager advertised as global `name`.
    virtual void bind(wl_registry *registry, uint32_t name) = 0;
    virtual wl_proxy *getDevice(wl_seat *seat) = 0;
    virtual wl_proxy *createSource() = 0;
    virtual void offer(wl_proxy *source, const char *mimeType) = 0;
    virtual void setSelection(wl_proxy *device, wl_proxy *source) = 0;
    virtual void receive(wl_proxy *offer, const char *mimeType, int fd) = 0;
    virtual void destroyOffer(wl_proxy *offer) = 0;
    virtual void destroySource(wl_proxy *source) = 0;
    virtual void destroyDevice(wl_proxy *device) = 0;
};

// The manager interfaces this client speaks, the preferred one first.
inline constexpr std::string_view kDataControlManagers[]
    = { "ext_data_control_manager_v1", "zwlr_data_control_manager_v1" };

// The binding for the manager interface `name` (one of kDataControlManagers),
// reporting to `events`; nothing for another name.
std::unique_ptr<DataControlBinding> createDataControlBinding(std::string_view name, DataControlEvents &events);

} // namespace tavelo
