#pragma once
// What the creator's main window asks of each of its six pages.
class ICreatorPage {
public:
    virtual ~ICreatorPage() = default;
    // Fill the page's controls from the project.
    virtual void LoadFromProject() = 0;
    // Store the page's controls into the project.
    virtual void SaveToProject() = 0;
};
