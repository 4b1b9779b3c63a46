/*
 * Lets one template drive either data-control protocol: a macro puts each protocol's generated C
 * functions under the same names in a struct, and Binding calls them through its parameter P.
 * Requests come in with wl_proxy pointers, which are cast back to the protocol's types; events
 * arrive at static callbacks, which cast the other way and call the DataControlEvents object given
 * at construction. bind has to come before getDevice and createSource, since both use the manager
 * it stores. Devices, sources and offers are not kept here, so the caller destroys each through
 * the matching call.
 */
#include "platform/linux/wayland_data_control_binding.h"

#include <wayland-client.h>

#include "ext-data-control-v1-client-protocol.h"
#include "wlr-data-control-unstable-v1-client-protocol.h"

namespace tavelo {

namespace {

// The generated types are opaque names for what libwayland handles as a wl_proxy, so only the
// pointer's type changes. Null stays null, which is how an empty selection gets through.
template <typename T> wl_proxy *proxy(T *object)
{
    return reinterpret_cast<wl_proxy *>(object);
}

// The way back from proxy(). Nothing checks the kind of object at run time, so T must be the type
// the proxy came from; an offer passed as a source would compile and send the wrong request.
template <typename T> T *as(wl_proxy *object)
{
    return reinterpret_cast<T *>(object);
}

// The generated names of one protocol under common ones. The two protocols
// differ only in their prefix, so one macro states both.
#define TAVELO_DATA_CONTROL_PROTOCOL(Name, prefix)                                                                     \
    struct Name {                                                                                                      \
        using Manager = prefix##_manager_v1;                                                                           \
        using Device = prefix##_device_v1;                                                                             \
        using Source = prefix##_source_v1;                                                                             \
        using Offer = prefix##_offer_v1;                                                                               \
        using DeviceListener = prefix##_device_v1_listener;                                                            \
        using SourceListener = prefix##_source_v1_listener;                                                            \
        using OfferListener = prefix##_offer_v1_listener;                                                              \
        static const wl_interface *managerInterface() { return &prefix##_manager_v1_interface; }                       \
        static Device *getDevice(Manager *m, wl_seat *seat) { return prefix##_manager_v1_get_data_device(m, seat); }   \
        static Source *createSource(Manager *m) { return prefix##_manager_v1_create_data_source(m); }                  \
        static void destroy(Manager *m) { prefix##_manager_v1_destroy(m); }                                            \
        static void destroy(Device *d) { prefix##_device_v1_destroy(d); }                                              \
        static void destroy(Source *s) { prefix##_source_v1_destroy(s); }                                              \
        static void destroy(Offer *o) { prefix##_offer_v1_destroy(o); }                                                \
        static void listen(Device *d, const DeviceListener *l, void *data)                                             \
        {                                                                                                              \
            prefix##_device_v1_add_listener(d, l, data);                                                               \
        }                                                                                                              \
        static void listen(Source *s, const SourceListener *l, void *data)                                             \
        {                                                                                                              \
            prefix##_source_v1_add_listener(s, l, data);                                                               \
        }                                                                                                              \
        static void listen(Offer *o, const OfferListener *l, void *data)                                               \
        {                                                                                                              \
            prefix##_offer_v1_add_listener(o, l, data);                                                                \
        }                                                                                                              \
        static void setSelection(Device *d, Source *s) { prefix##_device_v1_set_selection(d, s); }                     \
        static void offer(Source *s, const char *mime) { prefix##_source_v1_offer(s, mime); }                          \
        static void receive(Offer *o, const char *mime, int fd) { prefix##_offer_v1_receive(o, mime, fd); }            \
    };

// The prefix is pasted in front of each generated name: ext_data_control gives
// ext_data_control_manager_v1_get_data_device, and zwlr_data_control gives
// zwlr_data_control_manager_v1_get_data_device.
TAVELO_DATA_CONTROL_PROTOCOL(ExtDataControl, ext_data_control)
TAVELO_DATA_CONTROL_PROTOCOL(WlrDataControl, zwlr_data_control)
#undef TAVELO_DATA_CONTROL_PROTOCOL

template <typename P> class Binding final : public DataControlBinding {
public:
    // Only a reference is kept, so `events` must outlive this object and every dispatch that can
    // reach its callbacks.
    explicit Binding(DataControlEvents &events)
        : m_events(events)
    {
    }
    ~Binding() override
    {
        // Null when bind was never called; there is then no manager to release.
        if (m_manager)
            P::destroy(m_manager);
    }

    const char *managerInterface() const override { return P::managerInterface()->name; }

    // `name` is the registry's number for the global, not the interface string. Call this once per
    // binding, as the destructor releases only the manager stored last.
    void bind(wl_registry *registry, uint32_t name) override
    {
        // Version 1 is all this client uses (the primary selection is not followed).
        m_manager = static_cast<typename P::Manager *>(wl_registry_bind(registry, name, P::managerInterface(), 1));
    }

    wl_proxy *getDevice(wl_seat *seat) override
    {
        typename P::Device *device = P::getDevice(m_manager, seat);
        // Attached before control returns to the event loop, because libwayland drops events for a
        // proxy that has no listener. `this` becomes the callbacks' data pointer, so the binding
        // must outlive the device's events.
        P::listen(device, &kDeviceListener, this);
        return proxy(device);
    }

    wl_proxy *createSource() override
    {
        typename P::Source *source = P::createSource(m_manager);
        P::listen(source, &kSourceListener, this);
        return proxy(source);
    }

    // All formats are offered before the source goes to setSelection; the protocol makes a later
    // offer an error.
    void offer(wl_proxy *source, const char *mimeType) override { P::offer(as<typename P::Source>(source), mimeType); }
    void setSelection(wl_proxy *device, wl_proxy *source) override
    {
        P::setSelection(as<typename P::Device>(device), as<typename P::Source>(source));
    }
    // libwayland duplicates `fd` for sending, so the caller still owns its copy. While that copy
    // of a pipe's write end stays open, the reading side never sees the end of the data.
    void receive(wl_proxy *offer, const char *mimeType, int fd) override
    {
        P::receive(as<typename P::Offer>(offer), mimeType, fd);
    }
    void destroyOffer(wl_proxy *offer) override { P::destroy(as<typename P::Offer>(offer)); }
    void destroySource(wl_proxy *source) override { P::destroy(as<typename P::Source>(source)); }
    void destroyDevice(wl_proxy *device) override { P::destroy(as<typename P::Device>(device)); }

private:
    // The callbacks are static because the listeners are C function pointers; `data` is the `this`
    // that was given to listen().
    static DataControlEvents &events(void *data) { return static_cast<Binding *>(data)->m_events; }

    static void onDataOffer(void *data, typename P::Device *, typename P::Offer *offer)
    {
        // The offer's formats arrive as events right after this one, so the listener has to be set
        // here or they would be lost. Passing `data` on lets onOffer reach the same binding.
        P::listen(offer, &kOfferListener, data);
        events(data).offerAnnounced(proxy(offer));
    }
    static void onSelection(void *data, typename P::Device *, typename P::Offer *offer)
    {
        events(data).selectionChanged(proxy(offer));
    }
    static void onFinished(void *data, typename P::Device *) { events(data).deviceFinished(); }
    // Primary offers are announced through onDataOffer like the others, so this event is passed on
    // too and the receiver can tell which offer it concerns.
    static void onPrimarySelection(void *data, typename P::Device *, typename P::Offer *offer)
    {
        events(data).primarySelectionChanged(proxy(offer));
    }
    static void onOffer(void *data, typename P::Offer *offer, const char *mimeType)
    {
        events(data).offerFormat(proxy(offer), mimeType);
    }
    // The receiver of the event takes over `fd` and must close it, as the asking client reads
    // until the write end is closed.
    static void onSend(void *data, typename P::Source *source, const char *mimeType, int32_t fd)
    {
        events(data).sendRequested(proxy(source), mimeType, fd);
    }
    static void onCancelled(void *data, typename P::Source *source) { events(data).sourceCancelled(proxy(source)); }

    // Filled by position, so the order must match the events in the generated struct. libwayland
    // keeps the pointer rather than a copy, hence static tables that outlast every proxy.
    static constexpr
        typename P::DeviceListener kDeviceListener { &onDataOffer, &onSelection, &onFinished, &onPrimarySelection };
    static constexpr typename P::SourceListener kSourceListener { &onSend, &onCancelled };
    static constexpr typename P::OfferListener kOfferListener { &onOffer };

    DataControlEvents &m_events;
    typename P::Manager *m_manager = nullptr;
};

} // namespace

// Compares the text of the names, not pointers: "zwlr_data_control_manager_v1" fails the first
// test and matches the second. The binding returned has no manager yet; bind gives it one.
std::unique_ptr<DataControlBinding> createDataControlBinding(std::string_view name, DataControlEvents &events)
{
    if (name == ExtDataControl::managerInterface()->name)
        return std::make_unique<Binding<ExtDataControl>>(events);
    if (name == WlrDataControl::managerInterface()->name)
        return std::make_unique<Binding<WlrDataControl>>(events);
    return nullptr;
}

} // namespace tavelo
