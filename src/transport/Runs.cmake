# The fetch, send and preview runs over the protocol clients: they add the store, the
# rules and the accounts to pr_transport.
set(_runs ${PROJECT_SOURCE_DIR}/src/transport)
target_sources(pr_transport PRIVATE
    ${_runs}/FetchActions.cpp
    ${_runs}/FetchRun.cpp
    ${_runs}/PreviewSession.cpp
    ${_runs}/RasSupport.cpp
    ${_runs}/RunLog.cpp
    ${_runs}/RunMailboxes.cpp
    ${_runs}/RunObserver.cpp
    ${_runs}/RunPrompts.cpp
    ${_runs}/SendRegistry.cpp
    ${_runs}/SendRun.cpp
    ${_runs}/UidlBook.cpp
)
target_link_libraries(pr_transport PUBLIC pr_store pr_rules pr_personal)
