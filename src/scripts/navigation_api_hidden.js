// Runs in the page's own world at the start of every document of a window,
// frames included. The shell turns on the engine's Navigation API for its
// own reports (navigation_reports.js, in a world of its own); pages see none
// of it, so they never build on an interface the engine ships only for
// testing.
for (const name of ['navigation', 'Navigation', 'NavigateEvent', 'NavigationCurrentEntryChangeEvent',
                    'NavigationDestination', 'NavigationHistoryEntry', 'NavigationTransition']) {
  delete window[name];
}
