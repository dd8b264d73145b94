# Kestova metadata-only SSH helper. Windows PowerShell 5.1 or newer.
$ErrorActionPreference = 'Stop'
$ProgressPreference = 'SilentlyContinue'
$utf8 = New-Object System.Text.UTF8Encoding $false
[Console]::OutputEncoding = $utf8
$global:OutputEncoding = $utf8

$RequestLimit = 131072
$MessageLimit = 8192
$CloudMask = 0x441000
$ReparseMessage = 'Reparse directory excluded: junctions, symbolic links, and cloud directories are not traversed.'
$CloudMessage = 'Cloud placeholder: logical size from metadata only; disk allocation is unknown.'

function Send-Event($name, $payload) {
    $record = [ordered]@{ event = $name }
    foreach ($key in $payload.Keys) { $record[$key] = $payload[$key] }
    $line = ConvertTo-Json -InputObject $record -Compress -Depth 6
    [Console]::Out.Write($line + "`r`n")
    [Console]::Out.Flush()
}

function Limit-Text($text) {
    if ($null -eq $text) { return '' }
    if ($text.Length -gt $MessageLimit) { return $text.Substring(0, $MessageLimit) }
    return $text
}

function Send-Issue($path, $kind, $message) {
    Send-Event 'issue' ([ordered]@{ path = $path; kind = $kind; message = (Limit-Text $message) })
}

function Get-Failure($record) {
    # .NET errors arrive wrapped by the method call; the inner one names the real cause.
    $exception = $record.Exception
    $wrapped = $exception -is [System.Management.Automation.MethodInvocationException]
    if ($wrapped -and $null -ne $exception.InnerException) {
        $exception = $exception.InnerException
    }
    return $exception
}

function Send-Failure($path, $record) {
    $exception = Get-Failure $record
    $kind = 'ioError'
    if ($exception -is [System.UnauthorizedAccessException]) { $kind = 'permissionDenied' }
    Send-Issue $path $kind $exception.Message
}

function New-Node($parentId, $name, $path, $kind, $modified) {
    $node = [ordered]@{
        id = [int64]$script:NextId; parentId = $parentId; name = $name; path = $path; kind = $kind
        logicalBytes = [int64]0; allocatedBytes = $null; files = [int64]0; directories = [int64]0
        modified = $modified; complete = ($kind -ne 'directory'); shared = $false
    }
    $script:NextId++
    return $node
}

function New-Frame($node, $directory) {
    $node.complete = $false
    Send-Event 'node' @{ node = $node }
    $frame = @{ node = $node; directory = $directory; listing = $null; complete = $true }
    try {
        $frame.listing = $directory.EnumerateFileSystemInfos().GetEnumerator()
    } catch {
        Send-Failure $node.path $_
        $frame.complete = $false
    }
    [void]$script:Stack.Add($frame)
}

function Send-Partial {
    $above = $null
    for ($index = $script:Stack.Count - 1; $index -ge 0; $index--) {
        $copy = [ordered]@{}
        foreach ($key in $script:Stack[$index].node.Keys) { $copy[$key] = $script:Stack[$index].node[$key] }
        if ($null -ne $above) {
            $copy.logicalBytes += $above.logicalBytes
            $copy.files += $above.files
            $copy.directories += $above.directories + 1
        }
        $copy.complete = $false
        Send-Event 'node' @{ node = $copy }
        $above = $copy
    }
}

function Send-Progress($currentPath) {
    Send-Event 'progress' ([ordered]@{
        entries = $script:Entries; files = $script:Files; directories = $script:Directories
        logicalBytes = $script:LogicalBytes; currentPath = $currentPath
    })
}

function Read-Root {
    $line = [Console]::In.ReadLine()
    if ($null -eq $line -or $line.Length -gt $RequestLimit) { throw 'Invalid scan request' }
    $request = ConvertFrom-Json -InputObject $line
    $root = $request.root
    if ($root -isnot [string] -or [string]::IsNullOrWhiteSpace($root) -or $root.Contains([char]0)) {
        throw 'A valid root directory is required'
    }
    $full = [System.IO.Path]::GetFullPath($root)
    $directory = New-Object System.IO.DirectoryInfo $full
    if (-not $directory.Exists) { throw 'The root directory does not exist or is inaccessible' }
    if (($directory.Attributes -band [System.IO.FileAttributes]::ReparsePoint) -ne 0) {
        throw 'The root cannot be a junction, symbolic link, or cloud placeholder'
    }
    return $directory
}

function Close-Frame($frame) {
    if ($null -ne $frame.listing) { $frame.listing.Dispose() }
    $node = $frame.node
    $node.complete = $frame.complete
    Send-Event 'node' @{ node = $node }
    $script:Stack.RemoveAt($script:Stack.Count - 1)
    if ($script:Stack.Count -gt 0) {
        $parent = $script:Stack[$script:Stack.Count - 1]
        $parent.node.logicalBytes += $node.logicalBytes
        $parent.node.files += $node.files
        $parent.node.directories += $node.directories + 1
        $parent.complete = $parent.complete -and $node.complete
    }
}

function Get-NextEntry($frame) {
    if ($null -eq $frame.listing) { return $null }
    try {
        if ($frame.listing.MoveNext()) { return $frame.listing.Current }
    } catch {
        Send-Failure $frame.node.path $_
        $frame.complete = $false
    }
    return $null
}

# Handles one listed entry; answers whether the progress test runs after it.
function Add-Entry($frame, $entry, $path) {
    $parent = $frame.node
    $attributes = [int64]$entry.Attributes
    $isDirectory = ($attributes -band 0x10) -ne 0
    $isReparse = ($attributes -band 0x400) -ne 0
    $isCloud = ($attributes -band $CloudMask) -ne 0
    $kind = 'file'
    if ($isDirectory) { $kind = 'directory' } elseif ($isReparse -and -not $isCloud) { $kind = 'link' }
    $modified = $entry.LastWriteTimeUtc.ToString('o')
    $name = $entry.Name
    if ([string]::IsNullOrEmpty($name)) { $name = $entry.FullName }
    $node = New-Node $parent.id $name $path $kind $modified
    if ($isDirectory -and $isReparse) {
        $node.complete = $false
        $parent.directories += 1
        $script:Directories += 1
        $frame.complete = $false
        Send-Event 'node' @{ node = $node }
        Send-Issue $path 'reparseDirectorySkipped' $ReparseMessage
        return $false
    }
    if ($isDirectory) {
        $script:Directories += 1
        New-Frame $node $entry
        return $true
    }
    if ($kind -eq 'file') {
        $length = [int64]$entry.Length
        $node.logicalBytes = $length
        $node.files = [int64]1
        $script:Files += 1
        $script:LogicalBytes += $length
        $parent.logicalBytes += $length
        $parent.files += 1
        if ($isCloud) { Send-Issue $path 'cloudPlaceholder' $CloudMessage }
    }
    Send-Event 'node' @{ node = $node }
    return $true
}

$script:NextId = 0
$script:Entries = [int64]1
$script:Files = [int64]0
$script:Directories = [int64]1
$script:LogicalBytes = [int64]0
$script:Stack = New-Object System.Collections.ArrayList

try {
    $root = Read-Root
    $clock = [System.Diagnostics.Stopwatch]::StartNew()
    $rootName = $root.Name
    if ([string]::IsNullOrEmpty($rootName)) { $rootName = $root.FullName }
    $rootNode = New-Node $null $rootName '.' 'directory' $root.LastWriteTimeUtc.ToString('o')
    New-Frame $rootNode $root
    while ($script:Stack.Count -gt 0) {
        $frame = $script:Stack[$script:Stack.Count - 1]
        $entry = Get-NextEntry $frame
        if ($null -eq $entry) {
            Close-Frame $frame
            continue
        }
        $path = $entry.Name
        if ($frame.node.path -ne '.') { $path = $frame.node.path + '/' + $entry.Name }
        $script:Entries += 1
        $testProgress = $true
        try {
            $testProgress = Add-Entry $frame $entry $path
        } catch {
            Send-Failure $path $_
            $frame.complete = $false
        }
        if ($testProgress -and (($script:Entries % 250) -eq 0 -or $clock.ElapsedMilliseconds -ge 250)) {
            Send-Partial
            Send-Progress $path
            $clock.Restart()
        }
    }
    Send-Progress '.'
    Send-Event 'finished' ([ordered]@{ cancelled = $false })
} catch {
    Send-Issue '.' 'remoteError' (Get-Failure $_).Message
    [Console]::Out.Flush()
    [Environment]::Exit(1)
}
