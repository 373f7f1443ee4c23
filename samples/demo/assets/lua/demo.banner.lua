-- What the content version changes in the lobby: its banner's text, colour and picture.
-- Version 2 (update/assets/lua/demo.banner.lua) replaces this file.
return {
    version = "1",
    title = "Welcome to Kalvet Arena",
    subtitle = "Content version 1, as shipped in the app",
    accent = "#FF9F1C",
    picture = "lobby_banner",
}
