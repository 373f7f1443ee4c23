// The assets that bundles hold and that this layer knows itself: text, payloads of classes that
// this build cannot decode, and payloads left in their file (video). Other classes come from the
// type table (data assets, templates) or from the decoders that other layers register.
//
// An asset belongs to its bundle: it lives until the bundle unloads with its assets
// (Bundle::Unload(true)), or until nothing holds it once the bundle is gone. A handle to an
// unloaded asset tests false and throws when used.
#pragma once
#include "engine/base/bytes.h"
#include "engine/base/object.h"
#include "engine/reflect/annotations.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Engine {

/// The base of the assets that bundles make.
class SCRIPT() BundleAsset : public Object {
public:
    /// The name of the asset in its bundle.
    PROPERTY const std::string& name() const noexcept { return name_; }
    PROPERTY void name(std::string n) { name_ = std::move(n); }

    /// Ends the asset: every handle tests false from now on. Bundles call it when they unload
    /// with their assets; twice is harmless.
    NOSCRIPT void Unload();

protected:
    /// What the asset frees when it ends.
    virtual void OnUnload() {}

private:
    std::string name_;
};

/// Text or binary data: Lua modules, schema descriptions, JSON texts.
class SCRIPT() TextAsset final : public BundleAsset {
public:
    TextAsset() = default;
    NOSCRIPT explicit TextAsset(std::string data)
        : data_(std::move(data)) {}

    /// The content as UTF-8 text.
    PROPERTY const std::string& text() const noexcept { return data_; }
    /// The content as bytes (a string in Lua).
    PROPERTY Bytes bytes() const { return Bytes(data_.begin(), data_.end()); }
    NOSCRIPT std::string_view View() const noexcept { return data_; }

private:
    void OnUnload() override { std::string().swap(data_); }
    std::string data_;
};

/// An asset of a class that no decoder of this build knows: its payload as it was stored.
class SCRIPT() RawAsset final : public BundleAsset {
public:
    RawAsset() = default;
    NOSCRIPT RawAsset(std::string className, std::string data)
        : className_(std::move(className))
        , data_(std::move(data)) {}
    PROPERTY const std::string& className() const noexcept { return className_; }
    PROPERTY const std::string& data() const noexcept { return data_; }

private:
    void OnUnload() override { std::string().swap(data_); }
    std::string className_;
    std::string data_;
};

/// An asset whose payload stays in the bundle's file (video): the player reads it from there.
class SCRIPT() StreamedAsset final : public BundleAsset {
public:
    StreamedAsset() = default;
    NOSCRIPT StreamedAsset(std::string className, std::string path, std::uint64_t offset, std::uint64_t size)
        : className_(std::move(className))
        , path_(std::move(path))
        , offset_(offset)
        , size_(size) {}
    PROPERTY const std::string& className() const noexcept { return className_; }
    /// The file that holds the payload, and where in it.
    PROPERTY const std::string& path() const noexcept { return path_; }
    PROPERTY std::uint64_t offset() const noexcept { return offset_; }
    PROPERTY std::uint64_t size() const noexcept { return size_; }

private:
    std::string className_;
    std::string path_;
    std::uint64_t offset_ = 0;
    std::uint64_t size_ = 0;
};

} // namespace Engine
