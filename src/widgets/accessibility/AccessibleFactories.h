#pragma once

/// Installs the accessible interfaces of the generic controls (scheduler, date navigator) and of windows made
/// from plain widgets. Call it once
/// before the first widget is made: Qt keeps the interface it first made for an object, and a control
/// that announces a change while being built would otherwise be described by the generic one for good.
/// Safe to call again.
void installAccessibleFactories();
