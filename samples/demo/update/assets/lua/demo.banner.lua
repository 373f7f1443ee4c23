-- What the content version changes in the lobby: its banner's text, colour and picture.
-- This is version 2, which reaches players as a hot update.
return {
    version = "2",
    title = "Season 2 is live",
    subtitle = "Content version 2, downloaded as a hot update",
    accent = "#E74C3C",
    picture = "lobby_banner",
}
