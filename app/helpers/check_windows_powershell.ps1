# Fails when a PowerShell script uses what Windows PowerShell 5.1 lacks, as far as the script's text shows:
# syntax that came with PowerShell 6 or 7, a command or a parameter outside what the helpers use (each known in
# 5.1; the script's own functions and `& <script block>` pass), or a .NET type outside the .NET Framework ones
# they use. Members of .NET types are not checked.
#   pwsh -NoProfile -File check_windows_powershell.ps1 FILE...
param([Parameter(Mandatory = $true, ValueFromRemainingArguments = $true)][string[]]$Files)
$ErrorActionPreference = 'Stop'

# The commands and parameters the helpers may use, each in Windows PowerShell 5.1 with the same meaning.
$KnownCommands = @{
    'ConvertTo-Json' = @('InputObject', 'Compress', 'Depth')
    'ConvertFrom-Json' = @('InputObject')
    'New-Object' = @('TypeName', 'ArgumentList')
}
# .NET types of the .NET Framework 4.5 that the helpers may name.
$KnownTypes = @(
    'Console', 'Text.UTF8Encoding', 'System.Text.UTF8Encoding', 'Text.Encoding', 'Convert', 'ScriptBlock',
    'System.Collections.Generic.List[object]', 'System.Collections.ArrayList', 'System.Diagnostics.Stopwatch',
    'System.IO.Path', 'System.IO.DirectoryInfo', 'System.IO.FileAttributes', 'System.UnauthorizedAccessException',
    'System.Management.Automation.MethodInvocationException', 'Environment', 'string', 'char', 'int64', 'void',
    'ordered', 'Parameter', 'string[]'
)

function Get-Problems($path) {
    $tokens = $null
    $errors = $null
    $ast = [System.Management.Automation.Language.Parser]::ParseFile($path, [ref]$tokens, [ref]$errors)
    foreach ($parseError in $errors) { "does not parse: $($parseError.Message)" }
    $text = [System.IO.File]::ReadAllText($path)
    if ($text -match '[^\x00-\x7F]') { 'holds a character outside ASCII' }
    $nodes = $ast.FindAll({ $true }, $true)
    $ownFunctions = @($nodes | Where-Object { $_ -is [System.Management.Automation.Language.FunctionDefinitionAst] } |
        ForEach-Object { $_.Name })
    foreach ($node in $nodes) {
        $line = $node.Extent.StartLineNumber
        $kind = $node.GetType().Name
        if ($kind -eq 'TernaryExpressionAst') { "line ${line}: the ternary operator ?: needs PowerShell 7" }
        if ($kind -eq 'PipelineChainAst') { "line ${line}: the pipeline chain operators && and || need PowerShell 7" }
        if ($kind -eq 'BinaryExpressionAst' -and "$($node.Operator)" -eq 'QuestionQuestion') {
            "line ${line}: the operator ?? needs PowerShell 7"
        }
        if ($kind -eq 'AssignmentStatementAst' -and "$($node.Operator)" -eq 'QuestionQuestionEquals') {
            "line ${line}: the operator ??= needs PowerShell 7"
        }
        if ($node.PSObject.Properties['NullConditional'] -and $node.NullConditional) {
            "line ${line}: the null-conditional operators ?. and ?[] need PowerShell 7"
        }
        if ($kind -eq 'ScriptBlockAst' -and $node.PSObject.Properties['CleanBlock'] -and $null -ne $node.CleanBlock) {
            "line ${line}: the clean block needs PowerShell 7.3"
        }
        if ($kind -eq 'CommandAst') {
            $name = $node.GetCommandName()
            if ($null -eq $name -and "$($node.InvocationOperator)" -eq 'Ampersand') { continue }
            if ($ownFunctions -contains $name) { continue }
            if ($null -eq $name -or -not $KnownCommands.ContainsKey($name)) {
                "line ${line}: the command '$($node.CommandElements[0].Extent.Text)' is not among those known in 5.1"
            } else {
                foreach ($element in $node.CommandElements) {
                    if ($element -is [System.Management.Automation.Language.CommandParameterAst] -and
                        $KnownCommands[$name] -notcontains $element.ParameterName) {
                        "line ${line}: the parameter -$($element.ParameterName) of $name is not among those known in 5.1"
                    }
                }
            }
        }
        if ($kind -eq 'TypeExpressionAst' -or $kind -eq 'TypeConstraintAst') {
            if ($KnownTypes -notcontains $node.TypeName.FullName) {
                "line ${line}: the type [$($node.TypeName.FullName)] is not among those known in .NET Framework 4.5"
            }
        }
    }
    if ($text -match '(?m)^\s*using\s+namespace') { 'a using statement changes how types resolve' }
}

$failed = $false
foreach ($file in $Files) {
    foreach ($problem in @(Get-Problems $file)) {
        [Console]::Out.WriteLine("${file}: $problem")
        $failed = $true
    }
}
if ($failed) { exit 1 }
[Console]::Out.WriteLine("Windows PowerShell 5.1 check: $($Files.Count) files passed")
